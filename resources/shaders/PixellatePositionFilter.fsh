// Pixellate: the picture in square blocks of 1/32 of its width and height, each showing the colour at
// the block's centre.
varying vec2 v_texCoord;
uniform float opacity;

void main() {
    const float blocks = 32.0;
    vec2 centre = (floor(v_texCoord * blocks) + vec2(0.5)) / blocks;
    gl_FragColor = texture2D(CC_Texture0, centre) * opacity;
}
