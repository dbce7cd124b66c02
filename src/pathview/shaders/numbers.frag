#version 120
uniform sampler2D fontTexture;
varying vec2 uv;
varying float anchor;
void main()
{
    gl_FragColor = vec4(1.0, 1.0, 1.0, texture2D(fontTexture, uv).a);
}
