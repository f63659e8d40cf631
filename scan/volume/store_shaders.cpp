#include "scan/volume/store_shaders.h"

namespace quorel {

const char* const kFrameVertexShader = R"(
void main() { gl_Position = gl_Vertex; }
)";

// Samples are fetched at texel centres; the frame's row 0 (its top) is
// texture row 0, so window rows count down from imageH.
const char* const kFrameFragmentShader = R"(
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect Image;
uniform sampler2DRect Image1;
uniform int yuyv;
uniform float scale;
uniform float level;
uniform float imageS;
uniform float imageH;

vec4 convertYUVRGB(float Y, float U, float V) {
  return vec4(1.164 * (Y - 16.0) + 1.596 * (U - 128.0),
              1.164 * (Y - 16.0) - 0.813 * (U - 128.0) - 0.391 * (V - 128.0),
              1.164 * (Y - 16.0) + 2.018 * (V - 128.0), 255.0) / 255.0;
}

void main() {
  float coordx = float(int(gl_FragCoord.x * imageS - 0.5));
  float coordy = float(int(imageH - gl_FragCoord.y * imageS)) + 0.5;
  float pixel1 = texture2DRect(Image1, vec2(coordx + 0.5, coordy)).r;
  if (yuyv == 0) {
    float pixel = texture2DRect(Image, vec2(coordx + 0.5, coordy)).r;
    float val = (pixel - level) * scale * 1.0 + 0.5;
    gl_FragColor = vec4(val + pixel1, val, val, 1.0);
  } else {
    float pairStart = coordx - mod(coordx, 2.0);
    float sOwn = texture2DRect(Image, vec2(coordx + 0.5, coordy)).r;
    float sSecond = texture2DRect(Image, vec2(pairStart + 1.5, coordy)).r;
    float sFirst = texture2DRect(Image, vec2(pairStart + 0.5, coordy)).r;
    float Y = mod(65535.0 * sOwn, 256.0);
    float U = mod(255.0 * sSecond, 256.0);
    float V = mod(255.0 * sFirst, 256.0);
    gl_FragColor = convertYUVRGB(Y, U, V) + vec4(pixel1, 0.0, 0.0, 0.0);
  }
}
)";

const char* const kSliceVertexShader = R"(
uniform mat4 O2Text;
varying vec2 PixelCoord;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  PixelCoord = (O2Text * gl_Vertex).xy;
}
)";

const char* const kSliceFragmentShader = R"(
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect image3d;
uniform float scale;
uniform float offset;
varying vec2 PixelCoord;
void main() {
  float pixel = texture2DRect(image3d, PixelCoord).r;
  gl_FragColor = vec4(max(0.0, pixel - offset) * scale, 0.0, 0.0, 0.0);
}
)";

// Both stages are compiled with "#define SLICES n" in front: one pass adds
// the frame to n slices, slice k at height gl_Vertex.z + k sliceStep,
// written to gl_FragData[k] and added to the slice by the blending.
//
// gl_Position: the slice texel of (u, v) on a target cleared to -1..1.
// PixelCoord[k]: the raw camera pixel that sees the point of slice k,
// through the pose model and the inverted lens (geometry/lens_model.h), evaluated per
// grid vertex.
const char* const kBackProjectionVertexShader = R"(
uniform mat4 O2Text;
uniform float wpx;
uniform float wpy;
uniform float wpz;
uniform float wpw;
uniform float centerX;
uniform float centerY;
uniform float a;
uniform float b;
uniform float invWid;
uniform float lensSquare;
uniform float lensDivision;
uniform float sliceStep;
varying vec2 PixelCoord[SLICES];

vec2 rawPixel(vec4 V) {
  vec4 res = O2Text * V;
  float x = wpz * (res.x / res.w + 1.0) * 0.5 + wpx;
  float y = wpw * (res.y / res.w + 1.0) * 0.5 + wpy;
  float xq = x - centerX;
  float yq = y - centerY;
  float r = sqrt(xq * xq + yq * yq) * invWid;
  float rf = 2.0 / (b + sqrt(b * b + 4.0 * a * r));
  if ((lensSquare != 0.0 || lensDivision != 0.0) && r > 0.0) {
    float k = 1.0 - b - r * lensDivision;
    float qa = lensDivision == 0.0 ? a : k;
    float disc = b * b + 4.0 * qa * r;
    float rho = r * (disc >= 0.0 ? 2.0 / (b + sqrt(disc)) : 1.0 / b);
    for (int step = 0; step < NEWTON_STEPS; ++step)
      rho -= (((lensSquare * rho + k) * rho + b) * rho - r) / ((3.0 * lensSquare * rho + 2.0 * k) * rho + b);
    rf = rho / r;
  }
  return vec2(xq * rf + centerX, yq * rf + centerY);
}

void main() {
  gl_Position = gl_ModelViewProjectionMatrix * (2.0 * gl_Vertex - 1.0);
  for (int k = 0; k < SLICES; ++k)
    PixelCoord[k] = rawPixel(vec4(gl_Vertex.xy, gl_Vertex.z + float(k) * sliceStep, 1.0));
}
)";

const char* const kBackProjectionFragmentShader = R"(
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect Image;
uniform float updateF;
varying vec2 PixelCoord[SLICES];
void main() {
  for (int k = 0; k < SLICES; ++k) {
    float val = updateF * texture2DRect(Image, PixelCoord[k]).r;
    gl_FragData[k] = vec4(val, val, val, val);
  }
}
)";

}  // namespace quorel
