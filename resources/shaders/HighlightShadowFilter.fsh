// Highlights and shadows: shadows (-1 to 1) lifts or deepens dark tones, highlights (0 to 2;
// 1 leaves them) brightens or dims bright tones; the luminance is changed and the hue kept.
// Texture colours are premultiplied: the adjustment works on straight colour and the result is
// premultiplied again, then scaled by the layer's opacity.
varying vec2 v_texCoord;
uniform float opacity;
uniform float shadows;
uniform float highlights;
void main() {
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    float lum = dot(rgb, vec3(0.2126, 0.7152, 0.0722));
    float shadowed = lum + 0.5 * shadows * (1.0 - lum) * (1.0 - lum);
    float target = shadowed + 0.5 * (highlights - 1.0) * shadowed * shadowed;
    rgb = lum > 0.0 ? rgb * (target / lum) : vec3(target);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * texel.a, texel.a) * opacity;
}
