// White balance: temperature in kelvin (1000 to 8000; 5000 is neutral) warms the picture above
// 5000 and cools it below; tint (-1 to 1) moves it towards magenta (positive) or green (negative).
// Texture colours are premultiplied: the adjustment works on straight colour and the result is
// premultiplied again, then scaled by the layer's opacity.
varying vec2 v_texCoord;
uniform float opacity;
uniform float temperature;
uniform float tint;
void main() {
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    float warm = (temperature - 5000.0) / 5000.0;
    rgb = rgb * vec3(1.0 + 0.3 * warm, 1.0 - 0.3 * tint, 1.0 - 0.3 * warm);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * texel.a, texel.a) * opacity;
}
