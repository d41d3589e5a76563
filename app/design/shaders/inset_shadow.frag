#version 440
// A black shadow inside a rounded rectangle, as if light fell on a sunken well: the shape moved by
// `offset` is blurred (Gaussian, sigma = blur / 2) and what lies outside it darkens the inside of the
// unmoved shape. Drawn over the well's own fill, so a translucent fill keeps its full strength.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float radius;
    float blur;
    vec2 offset;
    float shadowOpacity;
};

// Signed distance to a rounded rectangle of `half` half-extents centred at the origin (negative inside).
float roundedBox(vec2 p, vec2 half_, float r) {
    vec2 q = abs(p) - half_ + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    vec2 p = qt_TexCoord0 * size - size * 0.5;
    float r = min(radius, min(size.x, size.y) * 0.5);
    float d = roundedBox(p, size * 0.5, r);
    float aa = max(fwidth(d), 1e-4);
    float inside = clamp(0.5 - d / aa, 0.0, 1.0);
    // Outside the moved shape, blurred: 0.5 * (1 + erf(d / (sigma * sqrt 2))), erf by tanh.
    float sigma = max(blur * 0.5, 1e-3);
    float moved = roundedBox(p - offset, size * 0.5, r);
    float outside = 0.5 + 0.5 * tanh(1.2027606 * moved / (sigma * 1.4142136));
    float a = shadowOpacity * outside * inside;
    fragColor = vec4(0.0, 0.0, 0.0, a) * qt_Opacity;
}
