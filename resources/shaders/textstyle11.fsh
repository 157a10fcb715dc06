// Text style 11: bold ink. Partial coverage is strengthened, so thin strokes and edges come out heavier
// and crisper than style 0; the colour is u_color (straight), premultiplied by the result.
varying vec2 v_texCoord;
uniform vec4 u_color;

void main() {
    float coverage = smoothstep(0.0, 0.5, texture2D(CC_Texture0, v_texCoord).a) * u_color.a;
    gl_FragColor = vec4(u_color.rgb * coverage, coverage);
}
