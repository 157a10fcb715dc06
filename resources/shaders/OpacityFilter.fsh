// Opacity: the default filter of every layer; the premultiplied texture scaled by the layer's opacity.
varying vec2 v_texCoord;
uniform float opacity;

void main() {
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * opacity;
}
