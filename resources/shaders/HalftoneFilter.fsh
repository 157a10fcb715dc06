// Halftone: black dots on white, one per cell of 0.05 * fractionalWidthOfPixel texture units (cells
// aspectRatio times as tall), each as large as its cell's centre is dark, times dotScaling.
varying vec2 v_texCoord;
uniform float opacity;
uniform float fractionalWidthOfPixel;
uniform float aspectRatio;
uniform float dotScaling;

void main() {
    vec2 cell = vec2(1.0, max(aspectRatio, 0.01)) * max(0.05 * fractionalWidthOfPixel, 0.001);
    vec2 centre = (floor(v_texCoord / cell) + vec2(0.5)) * cell;
    vec4 centreTexel = texture2D(CC_Texture0, centre);
    vec3 rgb = centreTexel.a > 0.0 ? centreTexel.rgb / centreTexel.a : vec3(0.0);
    float lum = dot(rgb, vec3(0.2126, 0.7152, 0.0722));
    float dotRadius = (1.0 - lum) * dotScaling * 0.5 * cell.x;
    vec2 d = (v_texCoord - centre) / vec2(1.0, cell.y / cell.x);
    float shade = length(d) < dotRadius ? 0.0 : 1.0;
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(vec3(shade) * texel.a, texel.a) * opacity;
}
