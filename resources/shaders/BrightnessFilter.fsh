// Brightness: brightness (-1 to 1) is added to every channel.
// Texture colours are premultiplied: the adjustment works on straight colour and the result is
// premultiplied again, then scaled by the layer's opacity.
varying vec2 v_texCoord;
uniform float opacity;
uniform float brightness;
void main() {
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    rgb = rgb + vec3(brightness);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * texel.a, texel.a) * opacity;
}
