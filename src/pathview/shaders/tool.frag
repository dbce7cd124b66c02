#version 120
uniform vec3 toolColor;
uniform vec3 tangentialColor;
varying vec3 modelPos;
void main()
{
    gl_FragColor = vec4(modelPos.x > 0.51 ? tangentialColor : toolColor, 1.0);
}
