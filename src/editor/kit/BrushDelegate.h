// How the brush and eraser bars tell the canvas which brush to use and which of its values changed. The
// canvas implements it; a bar holds a plain pointer and never deletes through it.
#pragma once

class BrushDelegate {
public:
    // Makes the package brush `name` (".bru" appended) the current one and, when the brush configuration
    // has no record of it yet, records the brush's own values; the record exists when this returns.
    virtual void setBrush(const char* name) = 0;
    // Property 0, 3 or 4 sets that setting of the current brush; 5 sets the canvas's pressure factor.
    // A slider still moving sends `commit` false: the value shows what the next stroke will use but is
    // not yet written into the document's history; the value it stops at comes once with `commit` true.
    // The pressure factor is no brush setting and takes effect either way.
    virtual void setBrushProperty(int property, float value, bool commit) = 0;

protected:
    ~BrushDelegate() = default;
};
