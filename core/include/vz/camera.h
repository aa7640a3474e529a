// The follow camera of a run: four views, growth, yaw trailing, deck ducking, ground clearance,
// shake, lens easing and the list of props that stand between the camera and the head.
// The rig only computes a pose; the page applies it to its scene camera.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vz/rng.h"
#include "vz/sim.h"
#include "vz/vec3.h"
#include "vz/world.h"

namespace vz {

// Lengths in metres before scaling; fov vertical, in degrees.
struct View {
  std::string_view id, name;
  double back;  // behind the head
  double up;    // above the head point
  double look;  // how far ahead of the head the camera aims
  double fov;
};

inline constexpr std::array<View, 4> VIEWS{{
    {"chase", "CHASE", 9.4, 7.6, 11, 60},
    {"high", "HIGH CHASE", 16, 14, 7, 58},
    {"classic", "CLASSIC", 3, 19, 0, 52},
    {"head", "HEAD CAM", 5.4, 2.8, 16, 72},
}};

class CameraRig {
 public:
  // `storedView` is the text stored under "vn3d.view" (empty when nothing readable is stored);
  // an unknown id starts in chase.
  CameraRig(const World& world, std::string_view storedView);

  const View& view() const { return VIEWS[vi]; }
  // The next view in table order; the caller stores its id as bare text under "vn3d.view".
  const View& cycle();
  // Places the camera for this frame.
  void update(double dt, const ZivorSim& sim);
  void kick(double s = 0.5);

  int vi = 0;
  double yaw = 0;        // the camera's own heading, trailing the snake's
  Vec3 pos, target;    // smoothed position and aim point
  bool first = true;     // the next update jumps straight to its goal
  double zoom = 0;       // the player's zoom; 0 reads as 1
  double shake = 0;
  bool calm = false;     // reduced motion: kicks shake nothing, the lens eases slowly
  double aspect = 16.0 / 9;  // width / height of the drawing, set by the page on resize

  // The pose the page applies: the camera stands at `eye` (pos plus shake), looks at `target`.
  Vec3 eye;
  double fov = 60;
  // Indices into the world's occluders that stand between the camera and the head.
  std::vector<uint32_t> hidden;

 private:
  struct Goal {
    Vec3 pos, aim;
  };
  int deckAbove(const Vec3& head, double snakeY) const;
  Goal goal(double snakeY, const Vec3& head, double k, bool portrait, int under) const;
  void clearGround(const Vec3& head, Vec3& g, double snakeY, bool ducking) const;
  void keepOffWalls(const Vec3& head, Vec3& p) const;
  void follow(double dt, const Goal& g);
  void clampHeight(double snakeY, int under, const Surface& below);
  void easeLens(double dt, bool portrait);
  void findHidden(const Vec3& head);

  const World& world_;
  Scribble jitter_{20240601};  // looks only: never one of the run's streams
};

// True when the point q is in the way from o to h with radius r (the tube is stretched vertically).
bool inTheWay(const Vec3& o, const Vec3& h, const Vec3& q, double r);

}  // namespace vz
