// Text style 0: the text colour u_color (straight, not premultiplied) where the glyph covers the pixel,
// premultiplied by that coverage.
varying vec2 v_texCoord;
uniform vec4 u_color;

void main() {
    float coverage = texture2D(CC_Texture0, v_texCoord).a * u_color.a;
    gl_FragColor = vec4(u_color.rgb * coverage, coverage);
}
