// What a colour picker reports to: every change of its colour, as 8-bit channels.
#pragma once

class CIColorPickerDelegate {
public:
    // Each channel 0 to 255.
    virtual void colorPickerValueChanged(int r, int g, int b) = 0;

protected:
    ~CIColorPickerDelegate() = default;
};
