#version 440
// Brightness as the design system means it: `amount` added to each colour channel, in proportion to
// the pixel's coverage (colours are premultiplied). Unlike a blend towards white or black it moves
// every channel by the same step: +0.06 on a mid grey is 15 of 255 lighter. Channels are kept
// within 0 and 1, not within the coverage: text drawn with subpixel antialiasing leaves channels
// above its alpha, and holding them to it would tint the text.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float amount;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec4 c = texture(source, qt_TexCoord0);
    fragColor = vec4(clamp(c.rgb + amount * c.a, 0.0, 1.0), c.a) * qt_Opacity;
}
