/*
 * Builds the fixed list of named synthetic objects and looks entries up by name. Each entry pairs
 * a shape, either a union of solid parts placed relative to the page centre or a built-in kind,
 * with a paint and the shared shadow strength. objectSet builds the list once and keeps it,
 * namedObject searches it, and scanOf copies one entry into a scan job.
 */
#include "tools/synth/object_set.h"

#include <string>

#include "quorel/error.h"
#include "tools/synth/printed_page.h"

namespace quorel {

namespace synth {
namespace {

// Every object casts the same shadow; scanOf hands it to the render settings.
constexpr double kShadow = 0.5;

// A point relative to the page centre's foot.
V3d at(double x, double y, double z) { return V3d(kPageCentreX + x, kPageCentreY + y, z); }

// Each builder fills SolidPart's leading members in declaration order by aggregate initialisation,
// so members left out keep their defaults.
SolidPart sphere(const V3d& centre, double radius) { return {SolidKind::Sphere, centre, V3d(0.0), radius}; }
SolidPart box(const V3d& lo, const V3d& hi) { return {SolidKind::Box, lo, hi}; }
SolidPart cylinder(const V3d& a, const V3d& b, double radius) { return {SolidKind::Cylinder, a, b, radius}; }
SolidPart capsule(const V3d& a, const V3d& b, double radius) { return {SolidKind::Capsule, a, b, radius}; }
// The torus puts its axis after the ring and tube radii, leaving the second point zero.
SolidPart torus(const V3d& centre, const V3d& axis, double ring, double tube) {
  return {SolidKind::Torus, centre, V3d(0.0), ring, tube, axis};
}

// A cup open at the top: a wall 0.18 cells thick over a floor 0.25 thick.
const Profile& cupProfile() {
  // Corners in (r, z) run counterclockwise from the axis at the base: out under the floor, up the
  // outer wall to 2.6, in by 0.18 to r 1.12, down to the floor top at 0.25, back to the axis. The
  // static gives the Profile the lifetime the cup's stored pointer needs.
  static const Profile profile({{0, 0}, {1.3, 0}, {1.3, 2.6}, {1.12, 2.6}, {1.12, 0.25}, {0, 0.25}});
  return profile;
}

ObjectShape parts(std::vector<SolidPart> list, Paint paint) {
  ObjectShape shape;
  shape.kind = ObjectKind::Parts;
  shape.parts = std::move(list);
  shape.paint = paint;
  return shape;
}

ObjectShape builtIn(ObjectKind kind, Paint paint) {
  ObjectShape shape;
  shape.kind = kind;
  shape.paint = paint;
  return shape;
}

// Plain ignores the period in paintAt, but 0.5 keeps validatePaint's positive-period check
// satisfied.
Paint plain(const V3d& colour, double gloss = 0.0) { return {PaintKind::Plain, colour, colour, 0.5, gloss}; }
Paint twoColours(PaintKind kind, const V3d& first, const V3d& second, double period) {
  return {kind, first, second, period, 0.0};
}

std::vector<NamedObject> makeSet() {
  // The revolved cup stands on the page centre; its profile pointer is set after construction.
  SolidPart cup{SolidKind::Revolved, at(0, 0, 0), V3d(0.0)};
  cup.profile = &cupProfile();
  const V3d green(0.30, 0.60, 0.35), blue(0.20, 0.30, 0.75), lightGrey(0.80), stripeBlue(0.25, 0.35, 0.80);
  // The list below gives the tuning half first, as objectSet promises.
  const ObjectHalf T = ObjectHalf::Tuning, R = ObjectHalf::Report;
  // Positions go through at(): the sphere of radius 1.8 centred at at(0, 0, 1.8) = (5.5, 3.0, 1.8)
  // just touches the page at its centre.
  return {
      // Tuning half.
      {"sphere_print", T, parts({sphere(at(0, 0, 1.8), 1.8)}, twoColours(PaintKind::Checker, kPaperPaint, kInkPaint, 0.6)),
       kShadow},
      {"mug_white", T, parts({cup, torus(at(1.8, 0, 1.35), V3d(0, 1, 0), 0.5, 0.14)}, plain(kPaperPaint)), kShadow},
      {"torus_flat", T, parts({torus(at(0, 0, 0.6), V3d(0, 0, 1), 1.7, 0.6)}, Paint{}), kShadow},
      {"lblock_bands", T,
       parts({box(at(-1.6, -1.0, 0), at(0.4, 1.0, 2.8)), box(at(0.4, -1.0, 0), at(1.8, 1.0, 1.2))},
             twoColours(PaintKind::Bands, kCreamPaint, green, 0.5)),
       kShadow},
      {"snowman_black", T,
       parts({sphere(at(0, 0, 1.3), 1.3), sphere(at(0.2, 0, 3.2), 0.8), capsule(at(0.9, 0.3, 1.9), at(2.2, 1.0, 2.6), 0.15)},
             plain(kInkPaint)),
       kShadow},
      {"can_glossy", T, parts({cylinder(at(-0.6, 0, 0), at(-0.6, 0, 2.5), 1.2), box(at(0.4, -0.8, 0), at(2.0, 0.8, 1.6))},
                              plain(blue, 0.5)),
       kShadow},
      // Report half.
      {"vase_cream", R, builtIn(ObjectKind::Vase, plain(kCreamPaint)), kShadow},
      {"duck_glossy", R,
       parts({capsule(at(-0.8, 0, 1.1), at(0.6, 0, 1.1), 1.0), sphere(at(1.0, 0, 2.5), 0.6),
              capsule(at(1.5, 0, 2.45), at(2.1, 0.1, 2.35), 0.15), sphere(at(-1.8, 0, 1.7), 0.4)},
             plain(V3d(0.90, 0.75, 0.15), 0.4)),
       kShadow},
      {"box_stripes", R, builtIn(ObjectKind::Box, twoColours(PaintKind::Stripes, lightGrey, stripeBlue, 0.4)), kShadow},
      {"bowl_black", R, builtIn(ObjectKind::Bowl, plain(kInkPaint)), kShadow},
      {"table_white", R,
       parts({box(at(-1.8, -1.2, 1.8), at(1.8, 1.2, 2.2)), cylinder(at(-1.5, -0.9, 0), at(-1.5, -0.9, 1.8), 0.15),
              cylinder(at(1.5, -0.9, 0), at(1.5, -0.9, 1.8), 0.15), cylinder(at(-1.5, 0.9, 0), at(-1.5, 0.9, 1.8), 0.15),
              cylinder(at(1.5, 0.9, 0), at(1.5, 0.9, 1.8), 0.15)},
             plain(kPaperPaint)),
       kShadow},
      {"ring_print", R,
       parts({torus(at(0, 0, 1.9), V3d(0, 1, 0), 1.4, 0.45), box(at(-1.0, -0.7, 0), at(1.0, 0.7, 0.3))},
             twoColours(PaintKind::Checker, kPaperPaint, kInkPaint, 0.5)),
       kShadow},
  };
}

}  // namespace

const std::vector<NamedObject>& objectSet() {
  // Built on the first call only; the vector lives to program end, so references returned by
  // namedObject stay valid.
  static const std::vector<NamedObject> set = makeSet();
  return set;
}

const NamedObject& namedObject(std::string_view name) {
  // Linear search in list order; the first match wins.
  for (const NamedObject& object : objectSet())
    if (object.name == name) return object;
  // At most 40 characters of the name are printed; the std::string copy gives c_str a terminator a
  // string_view need not have.
  raiseError("synth: no object named %.40s", std::string(name).c_str());
}

// Only the frame count, object and shadow are set; every other setting keeps SynthScan's defaults.
SynthScan scanOf(const NamedObject& object, int frames) {
  SynthScan job;
  job.scan.frames = frames;
  job.object = object.shape;
  job.render.shadow = object.shadow;
  return job;
}

}  // namespace synth

}  // namespace quorel
