// vorna-icons OUT_DIR: paints the game's icon (a green snake curling toward a gold coin on the
// page's night purple) as PNG files of the sizes a desktop asks for.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Takes 0xRRGGBB and scales each byte to cairo's 0 to 1 range: 0xff8000 gives 1.0, about 0.502 and
// 0.0.
void set_hex(cairo_t* cr, unsigned rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

// Only builds the path; the caller fills it. Cairo joins each arc's end to the next arc's start
// with a straight line, which makes the sides.
void rounded_square(cairo_t* cr, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, 1 - radius, radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, 1 - radius, 1 - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, radius, 1 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, radius, radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Needs an empty path, since cairo_arc draws a line from any current point to the arc's start. The
// fill empties the path again for the next call.
void disc(cairo_t* cr, double x, double y, double r, unsigned rgb) {
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  set_hex(cr, rgb);
  cairo_fill(cr);
}

// Painted in a unit square.
void paint(cairo_t* cr) {
  rounded_square(cr, 0.22);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0x2e / 255.0, 0x1f / 255.0, 0x52 / 255.0);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0x1c / 255.0, 0x14 / 255.0, 0x30 / 255.0);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);

  disc(cr, 0.27, 0.28, 0.11, 0xc98f00);  // coin rim
  disc(cr, 0.27, 0.28, 0.085, 0xffcf1f);

  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 0.20, 0.78);
  cairo_curve_to(cr, 0.45, 0.92, 0.80, 0.80, 0.62, 0.58);
  cairo_curve_to(cr, 0.48, 0.42, 0.52, 0.34, 0.66, 0.32);
  // The wide dark stroke goes first, so the narrower one leaves a border of (0.20 - 0.15) / 2 =
  // 0.025 on each side. Preserving the path lets both passes use it.
  for (auto [width, rgb] : {std::pair{0.20, 0x1f6e35u}, std::pair{0.15, 0x4cc76au}}) {
    cairo_set_line_width(cr, width);
    set_hex(cr, rgb);
    cairo_stroke_preserve(cr);
  }
  // The last stroke kept the body's path; without this, the head's fill would take it in too.
  cairo_new_path(cr);
  disc(cr, 0.70, 0.31, 0.125, 0x1f6e35);  // head
  disc(cr, 0.70, 0.31, 0.10, 0x4cc76a);
  disc(cr, 0.66, 0.27, 0.035, 0xffffff);  // eyes
  disc(cr, 0.75, 0.27, 0.035, 0xffffff);
  disc(cr, 0.67, 0.265, 0.017, 0x111111);
  disc(cr, 0.76, 0.265, 0.017, 0x111111);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorna-icons OUT_DIR\n");
    return 2;
  }
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // Maps the unit square onto the whole image: the 0.20 stroke is 3.2 pixels wide at size 16 and
    // 51.2 at 256.
    cairo_scale(cr, size, size);
    paint(cr);
    cairo_destroy(cr);
    std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    // The first failure ends the run, and smaller icons already written stay. OUT_DIR is not
    // created here, so a missing folder ends up in this branch.
    if (status != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "vorna-icons: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
      return 1;
    }
  }
}
