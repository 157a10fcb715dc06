// Haze removal: a white veil of strength distance + slope * t (t = 0 at the bottom of the picture,
// 1 at the top) is taken away, so distance sets how much haze and slope how it changes with height.
// Texture colours are premultiplied: the adjustment works on straight colour and the result is
// premultiplied again, then scaled by the layer's opacity.
varying vec2 v_texCoord;
uniform float opacity;
uniform float distance;
uniform float slope;
void main() {
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    float haze = clamp(distance + slope * v_texCoord.y, 0.0, 0.95);
    rgb = (rgb - vec3(haze)) / (1.0 - haze);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * texel.a, texel.a) * opacity;
}
