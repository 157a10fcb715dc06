// Bulge: inside a circle of the given radius around the picture's centre (its vertical axis stretched by
// aspectRatio) the picture is magnified, most at the centre; scale (0 to 2) sets how much (0: none).
varying vec2 v_texCoord;
uniform float opacity;
uniform float aspectRatio;
uniform float radius;
uniform float scale;

void main() {
    vec2 offset = v_texCoord - vec2(0.5);
    float dist = length(vec2(offset.x, offset.y * aspectRatio));
    vec2 source = v_texCoord;
    if (dist < radius) {
        float magnify = 1.0 - (1.0 - dist / radius) * 0.5 * scale;
        source = vec2(0.5) + offset * magnify;
    }
    gl_FragColor = texture2D(CC_Texture0, source) * opacity;
}
