/*
 * Holds the GLSL source of the view's lighting program. The vertex stage passes on the eye-space
 * normal, the light and eye directions and the texture coordinate. The fragment stage sums
 * ambient, Lambert diffuse and specular terms from light 0, scales them by ampl x 0.02 and adds
 * the rectangle-texture texel.
 */
#include "mesh/view/lighting_program.h"

namespace quorel {

// Setting gl_ClipVertex lets user clip planes act on the eye-space position.
const char* const kLightingVertexSource =
    "varying vec3 normal;\n"
    "varying vec3 lightDir;\n"
    "varying vec3 eyeVec;\n"
    "varying vec2 texCoo;\n"
    "void main() {\n"
    "  normal = normalize(gl_NormalMatrix * gl_Normal);\n"
    "  vec3 vVertex = vec3(gl_ModelViewMatrix * gl_Vertex);\n"
    "  lightDir = normalize(gl_LightSource[0].position.xyz - vVertex);\n"
    "  eyeVec = normalize(-vVertex);\n"
    "  gl_Position = ftransform();\n"
    "  gl_ClipVertex = gl_ModelViewMatrix * gl_Vertex;\n"
    "  gl_FrontColor = gl_Color;\n"
    "  texCoo = gl_MultiTexCoord0.xy;\n"
    "}\n";

// fact is 1 for front faces and -1 for back faces, so back faces are lit as seen from the viewer.
// The Selected test keeps column 0 (centre 0.5, mod 0.5) and discards column 1 (centre 1.5).
const char* const kLightingFragmentSource =
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform float ampl;\n"
    "uniform sampler2DRect image;\n"
    "uniform int Selected;\n"
    "varying vec3 normal;\n"
    "varying vec3 lightDir;\n"
    "varying vec3 eyeVec;\n"
    "varying vec2 texCoo;\n"
    "void main() {\n"
    "  if (Selected != 0 && mod(gl_FragCoord.x, 2.0) > 0.5) discard;\n"
    "  vec4 am = vec4(0.5, 0.5, 0.5, 1.0);\n"
    "  vec4 sm = vec4(0.1, 0.1, 0.1, 1.0);\n"
    "  vec4 df = vec4(0.4, 0.4, 0.4, 1.0);\n"
    "  float shin = 5.0;\n"
    "  vec4 color = (gl_Color + gl_LightSource[0].ambient) * am;\n"
    "  float fact = float(gl_FrontFacing) * 2.0 - 1.0;\n"
    "  vec3 N = normal * fact;\n"
    "  vec3 L = lightDir;\n"
    "  float lambert = dot(N, L);\n"
    "  if (lambert > 0.0) {\n"
    "    color += gl_LightSource[0].diffuse * df * lambert;\n"
    "    vec3 R = reflect(-L, normal);\n"
    "    color += gl_LightSource[0].specular * sm * pow(max(dot(R, eyeVec), 0.0), shin);\n"
    "  }\n"
    "  gl_FragColor = color * ampl * 0.02 + texture2DRect(image, texCoo).rgba;\n"
    "}\n";

}  // namespace quorel
