// The panels that the root layer makes on demand whose own files are still to come: their factories make
// nothing, and the root layer goes on without the panel. (None is left: each panel's factory is in its
// own file.)
