#version 120
uniform vec4 oneColor;
uniform vec3 softLimitMin;
uniform vec3 softLimitMax;
varying vec3 pos;
void main()
{
    if (all(greaterThanEqual(pos, softLimitMin)) && all(lessThanEqual(pos, softLimitMax)))
        gl_FragColor = oneColor;
    else
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
