// Cross-hatching: the picture drawn as ink lines on white. Lines lie crossHatchSpacing apart (in texture
// units) and are lineWidth wide; the darker a pixel, the more directions of lines cover it.
varying vec2 v_texCoord;
uniform float opacity;
uniform float crossHatchSpacing;
uniform float lineWidth;

bool onLine(float position) {
    return mod(position, crossHatchSpacing) < lineWidth;
}

void main() {
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    float lum = dot(rgb, vec3(0.2126, 0.7152, 0.0722));
    vec2 p = v_texCoord;
    bool ink = (lum < 0.8 && onLine(p.x + p.y)) || (lum < 0.6 && onLine(p.x - p.y + 1.0)) ||
               (lum < 0.4 && onLine(p.y)) || (lum < 0.2 && onLine(p.x));
    float shade = ink ? 0.0 : 1.0;
    gl_FragColor = vec4(vec3(shade) * texel.a, texel.a) * opacity;
}
