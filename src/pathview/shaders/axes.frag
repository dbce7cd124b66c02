#version 120
uniform vec3 axisX;
uniform vec3 axisY;
uniform vec3 axisZ;
varying vec3 pos;
void main()
{
    vec3 c;
    if (abs(pos.x) > 1e-5)
        c = axisX;
    else if (abs(pos.y) > 1e-5)
        c = axisY;
    else
        c = axisZ;
    gl_FragColor = vec4(c, 1.0);
}
