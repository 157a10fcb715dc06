// Levels, per channel: input from min to maxInput stretched to 0 to 1, bent so that mid lands half-way,
// then mapped onto minOutput to maxOutput.
// Texture colours are premultiplied: the adjustment works on straight colour and the result is
// premultiplied again, then scaled by the layer's opacity.
varying vec2 v_texCoord;
uniform float opacity;
uniform vec3 min;
uniform vec3 mid;
uniform vec3 maxInput;
uniform vec3 minOutput;
uniform vec3 maxOutput;
void main() {
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    vec3 range = clamp(maxInput - min, 1.0 / 255.0, 1.0);
    vec3 t = clamp((rgb - min) / range, 0.0, 1.0);
    vec3 m = clamp((mid - min) / range, 0.01, 0.99);
    vec3 bent = pow(t, log(vec3(0.5)) / log(m));
    rgb = mix(minOutput, maxOutput, bent);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * texel.a, texel.a) * opacity;
}
