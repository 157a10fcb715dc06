// Monochrome: the luminance tinted with filterColor (overlay), mixed into the picture by
// intensity (0 to 2; 1 is the tinted picture).
// Texture colours are premultiplied: the adjustment works on straight colour and the result is
// premultiplied again, then scaled by the layer's opacity.
varying vec2 v_texCoord;
uniform float opacity;
uniform float intensity;
uniform vec3 filterColor;
void main() {
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    float lum = dot(rgb, vec3(0.2126, 0.7152, 0.0722));
    vec3 tinted = lum < 0.5 ? 2.0 * lum * filterColor
                            : vec3(1.0) - 2.0 * (1.0 - lum) * (vec3(1.0) - filterColor);
    rgb = mix(rgb, tinted, intensity);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * texel.a, texel.a) * opacity;
}
