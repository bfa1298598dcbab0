// The turning cog: a 3-D spur gear of ten teeth turning towards the viewer, 60 frames of 80 x
// 132 pixels that the scene rebuilds line by line from a library of 352 rows; and the dark
// engine-room panel whose window it turns in.
//
// The scene copies frame f's line y from the library row that cog3d_rows names and lights the
// rows' pixels, shade indices 0-79, with shade set f mod 30 of cog3d_shades. Frame 0's row
// choices and shade sets 0 and 1 are given; this file continues the shade sets, renders the
// cog's frames in the levels the sets show, and chooses the library rows and the other 59
// frames' choices by a vector quantisation of all 7 920 frame lines, frame 0's choices held
// (row_library.h). One run of it serves both outputs: the sheet (the rows in slots 32-141 in
// the order the scene reads them, the panel in the slots left) and the C++ source of the two
// tables, so they always agree.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "row_library.h"
#include "tiled_picture.h"
#include "tiler.h"

namespace data {
namespace {

constexpr int kFrames = 60, kLines = 132, kLineWidth = 80;
constexpr int kShadeSets = 30, kShades = 80;
constexpr int kLibraryRows = 352, kLibraryFirstSlot = 32;
constexpr int kLibraryStart = 0xC7F0, kLibraryRowBytes = 20;
constexpr int kBoxX = 112, kBoxY = 44;  // the cog's box on the 336 x 256 picture

// ---- What is given.

// Frame 0's library rows, lines 0 to 131.
constexpr std::array<int, kLines> kFrame0Rows{
    240, 240, 241, 242, 64,  49,  50,  50,  51,  52,  52,  53,  54,  54,  55,  40,  41,  41,  42,  43,
    43,  44,  45,  45,  30,  31,  31,  144, 161, 162, 163, 164, 181, 183, 184, 185, 202, 203, 204, 205,
    222, 223, 288, 289, 290, 290, 291, 292, 292, 293, 294, 294, 295, 296, 296, 297, 298, 298, 299, 300,
    300, 285, 286, 286, 287, 0,   0,   1,   1,   1,   2,   2,   3,   3,   4,   4,   20,  21,  21,  22,
    22,  22,  23,  23,  24,  24,  25,  25,  25,  26,  26,  27,  27,  27,  28,  28,  29,  29,  30,  30,
    30,  31,  31,  318, 319, 239, 239, 238, 237, 236, 236, 219, 218, 217, 217, 216, 215, 214, 214, 197,
    196, 196, 195, 194, 193, 193, 192, 64,  67,  87,  90,  110};

using ShadeSet = std::array<int, kShades>;
constexpr ShadeSet kShadeSet0{23, 22, 22, 22, 22, 22, 33, 33, 29, 29, 32, 32, 32, 32, 29, 29, 33, 23, 22, 22,
                              22, 21, 17, 15, 13, 9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  16,
                              22, 33, 33, 33, 29, 29, 29, 32, 32, 32, 32, 32, 32, 29, 29, 29, 33, 9,  9,  9,
                              9,  9,  9,  9,  13, 15, 15, 17, 19, 21, 22, 22, 22, 22, 23, 33, 29, 32, 32, 29};
constexpr ShadeSet kShadeSet1{23, 22, 22, 22, 22, 33, 33, 29, 29, 32, 32, 32, 32, 29, 29, 33, 23, 22, 22, 22,
                              21, 17, 15, 13, 9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  17, 33,
                              33, 33, 29, 29, 29, 32, 32, 32, 32, 32, 32, 29, 29, 29, 33, 33, 9,  9,  9,  9,
                              9,  9,  9,  9,  13, 15, 17, 19, 21, 22, 22, 22, 22, 23, 33, 29, 32, 32, 29, 33};

// ---- The shade sets.
//
// Sets 0 and 1 show four kinds of entry. Entry 0 (23), entries 57-63 (9) and entry 64 (13) keep
// their levels: the backdrop and the cog's still shades. Entries 1-24 and 65-79 move one entry a
// set towards the start of their run and entries 25-56 two: each run is a window on a course of
// levels that comes round in 30 sets (30 x speed levels long) and carries a tooth's lit land
// with its bright chamfers (33, 29, 32, ..., 29, 33). Set 0 shows a course from its start, set 1
// from `speed` levels on; the rest of each course, the bridge, is ours. In the fast run set 1
// sharpens the light's leading edge (9, 17 where set 0 has 16, 22): every odd set does so.
struct Band {
    int first, length, speed;
    std::vector<int> bridge;
};
const std::array<Band, 3> kBands{{
    // After the land's falloff the root, then the flank rising to the next land.
    {1, 24, 1, {9, 13, 17, 21, 22}},
    // One land in the dark, the rest of the course all root.
    {25, 32, 2, std::vector<int>(26, 9)},
    // After the land the light falls away into the root and rises again to the course's start.
    {65, 15, 1, {23, 22, 21, 19, 17, 15, 13, 11, 9, 9, 9, 11, 13, 13}},
}};

std::vector<ShadeSet> shade_sets() {
    std::vector<ShadeSet> sets(kShadeSets, kShadeSet0);  // the still entries keep set 0's levels
    for (const Band& band : kBands) {
        const int period = kShadeSets * band.speed;
        std::vector<int> even(std::size_t(period), -1);
        for (int j = 0; j < band.length; ++j) even[std::size_t(j)] = kShadeSet0[std::size_t(band.first + j)];
        std::vector<int> odd = even;
        for (int j = 0; j < band.length; ++j) {
            const std::size_t p = std::size_t(j + band.speed);
            const int level = kShadeSet1[std::size_t(band.first + j)];
            if (even[p] < 0) even[p] = level;
            odd[p] = level;
        }
        std::size_t next = 0;
        for (std::size_t p = 0; p < even.size(); ++p) {
            if (even[p] >= 0) continue;
            if (next == band.bridge.size()) throw std::logic_error("a shade course's bridge is short");
            even[p] = odd[p] = band.bridge[next++];
        }
        if (next != band.bridge.size()) throw std::logic_error("a shade course's bridge is long");
        for (int s = 0; s < kShadeSets; ++s) {
            const std::vector<int>& course = s % 2 ? odd : even;
            for (int j = 0; j < band.length; ++j) {
                sets[std::size_t(s)][std::size_t(band.first + j)] = course[std::size_t((j + band.speed * s) % period)];
            }
        }
    }
    return sets;
}

// The levels that entries 57-63 (9), 64 (13) and 0 (23) keep in every set: what is drawn in
// them alone shows the same through every set, so its lines can share library rows across
// frames.
constexpr std::array<double, 3> kStillLevels{9, 13, 23};

// Round the cog the rows show entry 80, which the cycle leaves alone: the window's own dark
// blue, darker than the cog's darkest shade (9) and of another hue, so that the dark flank of
// its teeth stands against it. For the choice of rows it counts as a level of its own, far
// below every shade, so that a row gives up shading before it gives up the cog's outline.
constexpr uint8_t kBackdropEntry = kShades;
constexpr double kBackdrop = -30;

// ---- The cog, rendered.
//
// A spur gear of ten teeth, its web recessed between rim and hub, a flange as wide as the teeth
// on the face we see, a five-sided nut on the stub of its axle, seen from the left, its axle
// level and turned well away from the line of sight, so that its tread of teeth comes towards
// the viewer down the right of it, through a lens a few times the gear's size away; lit from the
// upper left. It turns a tooth in 30 frames: the shade
// cycle's period, so that the cycle itself can turn the teeth. The 60 frames are two teeth, and
// the nut's five flats tell the halves apart.
//
// Only 352 rows serve the 7 920 lines of the 60 frames, so most lines must stay the same from
// frame to frame and let the shades move instead. The tread is painted with the first moving
// run by its angle about the axle: an entry there shows, set after set, the course's levels of
// the tooth passing it (a flank at 22, the lit land with its bright chamfers, the far flank
// falling away into the dark root), so the cycle turns the teeth along the tread and the same
// row serves every frame. The faces of rim, teeth, web, hub and nut are drawn in the still
// levels by the light they get. What is left to change from frame to frame is the outline of
// the teeth against the backdrop on the tread's side, and the nut: the flange keeps the face's
// outline one ellipse in every frame, where the teeth's ends would otherwise notch it by a
// pixel here and there from frame to frame. Frame 0's given rows make some lines alike (line 4
// and line 127, lines 6 and 7, ...): the gear is drawn a twentieth smaller than its sizes say,
// which keeps its top and bottom off the lines those rows tie to lines beside it.
//
// A sample follows its ray from the lens through the gear's parts: each is a ring between two
// radii or a convex prism (a tooth, the nut) between two planes along the axle, so its entry
// point is a circle or a plane crossing. A pixel whose middle sample meets the same part as its
// neighbours' shows that part; one at an edge takes a 3 x 3 grid of samples and shows the part
// most of them meet.

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unit(Vec a) { return (1 / std::sqrt(dot(a, a))) * a; }

// Sizes in pixels in the gear's own frame: u, v in its plane, w along the axle towards the face
// we see.
constexpr int kTeeth = 10, kNutSides = 5;
constexpr double kPitch = 2 * M_PI / kTeeth;
constexpr double kTipRadius = 57, kRootRadius = 48, kRimInside = 40, kHubRadius = 19;
constexpr double kNutFlat = 11, kAxleRadius = 5;  // the nut's half width across its flats
constexpr double kToothRootHalf = 9.5, kToothTipHalf = 6;  // half widths across the tooth
constexpr double kRimHalf = 17, kWebHalf = 8, kHubHalf = 21, kNutTop = 26, kAxleEnd = 29;
constexpr double kChamfer = 1.2;
constexpr double kFlange = 2;
constexpr double kSpread = 1.05;  // gear pixels a picture pixel
constexpr double kYaw = 66 * M_PI / 180, kLens = 260;
constexpr double kCentreX = kLineWidth / 2.0 - 5;
// The axle level with the viewer and halfway between lines 24 and 99: frame 0's given rows tie
// lines 24-26 to lines 98-102, which the gear then shows alike.
constexpr double kCentreY = kLines / 2.0 - 3.5;

enum class Surface { none, face, web, rim_inside, hub_face, hub_side, nut_face, nut_side, axle_end, axle_side, tread, flange_side };

struct Hit {
    double t = 1e9;
    Surface surface = Surface::none;
    Vec point{}, normal{};  // gear frame
    double tread_angle = 0;  // on the tread: where the ray meets the tips' cylinder, about the axle
};

// A convex prism's side: points p with n . p <= d.
struct Plane {
    Vec n;
    double d;
    Surface surface;
};

class CogRenderer {
public:
    // The gear's axes in the world (x right, y up, z at the viewer): its axle level, turned by
    // the yaw from the line of sight towards the left.
    CogRenderer() : u_{std::cos(kYaw), 0, std::sin(kYaw)}, v_{0, 1, 0}, w_{-std::sin(kYaw), 0, std::cos(kYaw)} {}

    // A frame's levels line after line through its shade set, and what each pixel shows.
    struct Frame {
        std::vector<double> level;
        std::vector<Surface> surface;
    };
    Frame frame(int f, const ShadeSet& set) {
        turn_ = -kPitch * f / kShadeSets;
        Frame out;
        out.level.assign(std::size_t(kLines) * kLineWidth, kBackdrop);
        out.surface.assign(out.level.size(), Surface::none);
        constexpr int kGrid = 3;
        auto sample = [&](int x, int y, int sx, int sy) {
            return cast(kSpread * (x + (sx + 0.5) / kGrid - kCentreX), kSpread * (kCentreY - (y + (sy + 0.5) / kGrid)));
        };
        // The middle sample of every pixel first; where a pixel's neighbours show the same
        // surface there, it is inside that surface and needs no more.
        std::vector<Hit> middle(out.level.size());
        for (int y = 0; y < kLines; ++y) {
            for (int x = 0; x < kLineWidth; ++x) middle[std::size_t(y) * kLineWidth + x] = sample(x, y, 1, 1);
        }
        for (int y = 0; y < kLines; ++y) {
            for (int x = 0; x < kLineWidth; ++x) {
                const std::size_t at = std::size_t(y) * kLineWidth + x;
                const Surface here = middle[at].surface;
                bool inside = true;
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < kLineWidth && ny < kLines && middle[std::size_t(ny) * kLineWidth + nx].surface != here) {
                        inside = false;
                    }
                }
                const Hit* seen = &middle[at];
                std::array<Hit, kGrid * kGrid> hits;
                if (!inside) {
                    // The surface most of the pixel's samples show, seen at the one nearest the
                    // middle.
                    std::array<int, 16> votes{};
                    for (int sy = 0; sy < kGrid; ++sy) {
                        for (int sx = 0; sx < kGrid; ++sx) {
                            Hit& hit = hits[std::size_t(sy * kGrid + sx)];
                            hit = sx == 1 && sy == 1 ? middle[at] : sample(x, y, sx, sy);
                            ++votes[std::size_t(hit.surface)];
                        }
                    }
                    const auto most = Surface(std::max_element(votes.begin(), votes.end()) - votes.begin());
                    for (std::size_t i : {4, 1, 3, 5, 7, 0, 2, 6, 8}) {
                        if (hits[i].surface == most) {
                            seen = &hits[i];
                            break;
                        }
                    }
                }
                out.surface[at] = seen->surface;
                out.level[at] = level(*seen, set);
            }
        }
        return out;
    }

private:
    Vec to_world(Vec n) const { return n.x * u_ + n.y * v_ + n.z * w_; }

    Hit cast(double wx, double wy) const {
        const Vec lens{0, 0, kLens}, through{wx, wy, -kLens};
        const Vec origin{dot(lens, u_), dot(lens, v_), dot(lens, w_)};
        const Vec view = unit({dot(through, u_), dot(through, v_), dot(through, w_)});
        Hit best;
        ring(origin, view, 0, kAxleRadius, -kAxleEnd, kAxleEnd, Surface::axle_end, Surface::axle_side, Surface::none, best);
        nut(origin, view, best);
        ring(origin, view, kAxleRadius, kHubRadius, -kHubHalf, kHubHalf, Surface::hub_face, Surface::hub_side, Surface::none, best);
        ring(origin, view, kHubRadius, kRimInside, -kWebHalf, kWebHalf, Surface::web, Surface::none, Surface::none, best);
        ring(origin, view, kRimInside, kRootRadius, -kRimHalf, kRimHalf, Surface::face, Surface::tread, Surface::rim_inside, best);
        ring(origin, view, kRimInside, kTipRadius, kRimHalf, kRimHalf + kFlange, Surface::face, Surface::flange_side, Surface::rim_inside, best);
        // The ray's path through the rim's thickness, in the gear's plane: only the teeth near it
        // can be hit.
        const Vec from = origin + ((kRimHalf - origin.z) / view.z) * view;
        const Vec to = origin + ((-kRimHalf - origin.z) / view.z) * view;
        const double span = std::hypot(to.x - from.x, to.y - from.y);
        const Vec path{(to.x - from.x) / span, (to.y - from.y) / span, 0};
        constexpr double kMiddle = (kTipRadius + kRootRadius) / 2, kReach = kToothRootHalf + (kTipRadius - kRootRadius) / 2 + 1;
        for (int k = 0; k < kTeeth; ++k) {
            const double a = kPitch * k + turn_;
            const double u = kMiddle * std::cos(a) - from.x, v = kMiddle * std::sin(a) - from.y;
            const double along = std::clamp(u * path.x + v * path.y, 0.0, span);
            if (std::hypot(u - along * path.x, v - along * path.y) < kReach) tooth(origin, view, a, best);
        }
        if (best.surface == Surface::tread) {
            // Whichever of land, flank or root the ray meets, the pixel's place on the tread is
            // where it first meets the tips' cylinder: the same in every frame.
            const double a = view.x * view.x + view.y * view.y, b = 2 * (origin.x * view.x + origin.y * view.y);
            const double c = origin.x * origin.x + origin.y * origin.y - kTipRadius * kTipRadius;
            const double t = (-b - std::sqrt(std::max(0.0, b * b - 4 * a * c))) / (2 * a);
            best.tread_angle = std::atan2(origin.y + t * view.y, origin.x + t * view.x);
        }
        return best;
    }

    // Where the ray o + t d enters the solid ring r0 <= r < r1, w0 <= w <= w1 about the axle, if
    // before `best`. Only the end facing +w is ever seen.
    static void ring(Vec o, Vec d, double r0, double r1, double w0, double w1, Surface cap, Surface outer, Surface inner,
                     Hit& best) {
        const double a = d.x * d.x + d.y * d.y, b = 2 * (o.x * d.x + o.y * d.y), c = o.x * o.x + o.y * o.y;
        const double t_w1 = (w1 - o.z) / d.z, t_w0 = (w0 - o.z) / d.z;
        const double slab_in = std::min(t_w0, t_w1), slab_out = std::max(t_w0, t_w1);
        auto roots = [&](double r, double& t0, double& t1) {
            const double disc = b * b - 4 * a * (c - r * r);
            if (disc <= 0) return false;
            const double s = std::sqrt(disc);
            t0 = (-b - s) / (2 * a);
            t1 = (-b + s) / (2 * a);
            return true;
        };
        double o0, o1;
        if (!roots(r1, o0, o1)) return;
        double i0 = 0, i1 = 0;
        const bool hole = r0 > 0 && roots(r0, i0, i1);
        struct Span {
            double from, to;
            Surface wall;
            double sign, radius;
        };
        std::array<Span, 2> spans;
        int count = 0;
        if (hole) {
            spans[std::size_t(count++)] = {o0, i0, outer, 1, r1};
            spans[std::size_t(count++)] = {i1, o1, inner, -1, r0};
        } else {
            spans[std::size_t(count++)] = {o0, o1, outer, 1, r1};
        }
        for (int i = 0; i < count; ++i) {
            const Span& s = spans[std::size_t(i)];
            const double from = std::max(s.from, slab_in), to = std::min(s.to, slab_out);
            if (from > to || from >= best.t) continue;
            Hit hit;
            hit.t = from;
            hit.point = o + from * d;
            if (slab_in >= s.from) {
                if (t_w0 < t_w1) continue;  // in through the far end
                hit.surface = cap;
                hit.normal = {0, 0, 1};
            } else {
                if (s.wall == Surface::none) continue;
                hit.surface = s.wall;
                hit.normal = {s.sign * hit.point.x / s.radius, s.sign * hit.point.y / s.radius, 0};
            }
            best = hit;
        }
    }

    // Where the ray enters the convex prism bounded by `planes`, if before `best`; a side whose
    // surface is none lies inside the gear.
    template <std::size_t N>
    static void prism(Vec o, Vec d, const std::array<Plane, N>& planes, Hit& best) {
        double enter = -1e9, leave = 1e9;
        const Plane* entered = nullptr;
        for (const Plane& plane : planes) {
            const double nd = dot(plane.n, d), gap = plane.d - dot(plane.n, o);
            if (std::fabs(nd) < 1e-12) {
                if (gap < 0) return;
                continue;
            }
            const double t = gap / nd;
            if (nd < 0) {
                if (t > enter) {
                    enter = t;
                    entered = &plane;
                }
            } else {
                leave = std::min(leave, t);
            }
        }
        if (!entered || enter > leave || enter >= best.t || entered->surface == Surface::none) return;
        best.t = enter;
        best.surface = entered->surface;
        best.point = o + enter * d;
        best.normal = entered->n;
    }

    // The tooth whose middle line points at angle `a`: its flanks and tip land are tread, its
    // end is face.
    static void tooth(Vec o, Vec d, double a, Hit& best) {
        const Vec along{std::cos(a), std::sin(a), 0}, across{-std::sin(a), std::cos(a), 0};
        const double slope = (kToothTipHalf - kToothRootHalf) / (kTipRadius - kRootRadius);
        std::array<Plane, 6> planes;
        planes[0] = {along, kTipRadius, Surface::tread};
        planes[1] = {-1 * along, -(kRootRadius - 2), Surface::none};
        for (int side = -1, i = 2; side <= 1; side += 2, ++i) {
            const Vec n = double(side) * across - slope * along;
            const double len = std::sqrt(dot(n, n));
            planes[std::size_t(i)] = {(1 / len) * n, (kToothRootHalf - slope * kRootRadius) / len, Surface::tread};
        }
        planes[4] = {{0, 0, 1}, kRimHalf, Surface::face};
        planes[5] = {{0, 0, -1}, kRimHalf, Surface::none};
        prism(o, d, planes, best);
    }

    // The nut on the axle, against the hub, turning with the gear: one flat for every two teeth.
    void nut(Vec o, Vec d, Hit& best) const {
        std::array<Plane, kNutSides + 2> planes;
        for (int k = 0; k < kNutSides; ++k) {
            const double a = 2 * M_PI * k / kNutSides + turn_;
            planes[std::size_t(k)] = {{std::cos(a), std::sin(a), 0}, kNutFlat, Surface::nut_side};
        }
        planes[kNutSides] = {{0, 0, 1}, kNutTop, Surface::nut_face};
        planes[kNutSides + 1] = {{0, 0, -1}, -kHubHalf, Surface::none};
        prism(o, d, planes, best);
    }

    // The normal a chamfer of the edge towards `other` gives a point `distance` from it.
    static Vec chamfered(Vec normal, Vec other, double distance) {
        return distance < kChamfer ? unit(normal + other) : normal;
    }

    // The level of what a pixel shows.
    double level(const Hit& hit, const ShadeSet& set) const {
        const Vec p = hit.point;
        if (hit.surface == Surface::none) return kBackdrop;
        if (hit.surface == Surface::tread) {
            // The first run's course, 30 positions a pitch round the axle, its land's middle
            // (position 10) on the middle of each tooth. The run's 24 entries show 24 positions
            // of the course at a time; where the tread wants one of the other six, the nearer
            // end of the run shows it a few frames early or late.
            const Band& band = kBands[0];
            double j = std::fmod(kShadeSets * hit.tread_angle / kPitch + 10, kShadeSets);
            if (j < 0) j += kShadeSets;
            int entry = int(j);
            if (entry >= band.length) entry = entry < (band.length + kShadeSets) / 2 ? band.length - 1 : 0;
            return set[std::size_t(band.first + entry)];
        }
        Vec n = hit.normal;
        const Vec front{0, 0, 1};
        const double r = std::hypot(p.x, p.y);
        const Vec radial{p.x / r, p.y / r, 0};
        double albedo = 1;
        switch (hit.surface) {
        case Surface::face:
            n = chamfered(n, -1 * radial, r - kRimInside);
            break;
        case Surface::web:
            albedo = 0.4;
            break;
        case Surface::rim_inside:
            n = chamfered(n, front, kRimHalf - p.z);
            break;
        case Surface::hub_face:
            n = chamfered(n, radial, kHubRadius - r);
            break;
        case Surface::hub_side:
            n = chamfered(n, front, kHubHalf - p.z);
            break;
        case Surface::nut_side:
            n = chamfered(n, front, kNutTop - p.z);
            break;
        case Surface::axle_end:
            albedo = 0.4;
            break;
        default:
            break;
        }
        return still_level(albedo * std::max(0.0, dot(to_world(n), kLight)));
    }

    // Light (0 to 1) to the still levels.
    static double still_level(double light) {
        return light < 0.3 ? kStillLevels[0] : light < 0.55 ? kStillLevels[1] : kStillLevels[2];
    }

    static inline const Vec kLight = unit({-0.6, 0.5, 0.6});
    Vec u_{}, v_{}, w_{};
    double turn_ = 0;
};

// ---- The library.

// A wrong pixel on the gear's outline against the backdrop counts for more: there the eye reads
// the shape, and a tooth a pixel out of place jags it. (The rest of the error stays small: the
// faces and the tread are the same in every frame.)
constexpr double kOutlineWeight = 3, kFrame0Weight = 8;

std::vector<double> error_weights(const CogRenderer::Frame& frame) {
    std::vector<double> weights(frame.surface.size(), 1);
    for (int y = 0; y < kLines; ++y) {
        for (int x = 0; x < kLineWidth; ++x) {
            const bool backdrop = frame.surface[std::size_t(y) * kLineWidth + x] == Surface::none;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= kLineWidth || ny >= kLines) continue;
                if ((frame.surface[std::size_t(ny) * kLineWidth + nx] == Surface::none) != backdrop) {
                    weights[std::size_t(y) * kLineWidth + x] = kOutlineWeight;
                }
            }
        }
    }
    return weights;
}

struct TurningCog {
    std::vector<ShadeSet> sets;
    RowLibrary library;
    RowError free_frames, frame0;
};

// The outline as the rows show it, frame by frame: a pixel of the cog with the backdrop above
// and below it on its frame's neighbouring lines, or one of the backdrop with the cog either side
// of it on its line, is a splinter, which the eye sees as dirt on the outline however small the
// error it stands for. A splinter is mended where that leaves fewer splinters in the frames
// that show the rows it touches: in its own row (the pixel to the backdrop, a notch filled from
// either side, a whole sliver cleared), in the row above or below (the sliver carried on), or,
// for a free line, by showing another row made for its line of the box that shows it nearly as
// well.
bool splinter(const RowLibrary& library, int line, int x) {
    const int y = line % kLines;
    if (y == 0 || y == kLines - 1 || x == 0 || x == kLineWidth - 1) return false;
    auto back = [&](int l, int px) {
        return library.rows[std::size_t(library.assignment[std::size_t(l)]) * kLineWidth + px] == kBackdropEntry;
    };
    return back(line, x) ? !back(line, x - 1) && !back(line, x + 1) : back(line - 1, x) && back(line + 1, x);
}

void remove_splinters(const RowProblem& problem, RowLibrary& library) {
    std::vector<std::vector<int>> users(kLibraryRows);
    for (std::size_t l = 0; l < library.assignment.size(); ++l) users[std::size_t(library.assignment[l])].push_back(int(l));
    // The splinters round pixel x of the lines that show `row`, and their neighbours.
    auto around = [&](int row, int x) {
        int count = 0;
        for (int l : users[std::size_t(row)]) {
            for (int dl : {-1, 0, 1}) {
                const int line = l + dl;
                if (line < 0 || line >= int(library.assignment.size()) || (dl != 0 && line / kLines != l / kLines)) continue;
                for (int dx : {-1, 0, 1}) count += splinter(library, line, x + dx);
            }
        }
        return count;
    };
    // A mend: row `row`'s pixel x to `value`, kept if it leaves fewer splinters round it.
    auto try_mend = [&](int row, int x, uint8_t value) {
        uint8_t& pixel = library.rows[std::size_t(row) * kLineWidth + x];
        if (pixel == value) return false;
        const uint8_t was = pixel;
        const int before = around(row, x);
        pixel = value;
        if (around(row, x) < before) return true;
        pixel = was;
        return false;
    };
    auto pixel_of = [&](int line, int x) { return library.rows[std::size_t(library.assignment[std::size_t(line)]) * kLineWidth + x]; };
    // The whole run of line `line`'s sliver about x (cog with the backdrop above and below) to the
    // backdrop, kept if it leaves fewer splinters round it.
    auto clear_sliver = [&](int line, int x) {
        const int row = library.assignment[std::size_t(line)];
        int from = x, to = x;
        while (from > 1 && splinter(library, line, from - 1) && pixel_of(line, from - 1) != kBackdropEntry) --from;
        while (to < kLineWidth - 2 && splinter(library, line, to + 1) && pixel_of(line, to + 1) != kBackdropEntry) ++to;
        auto count = [&] {
            int c = 0;
            for (int px = from; px <= to; ++px) c += around(row, px);
            return c;
        };
        const std::vector<uint8_t> was(library.rows.begin() + std::ptrdiff_t(row) * kLineWidth + from,
                                       library.rows.begin() + std::ptrdiff_t(row) * kLineWidth + to + 1);
        const int before = count();
        for (int px = from; px <= to; ++px) library.rows[std::size_t(row) * kLineWidth + px] = kBackdropEntry;
        if (count() < before) return true;
        std::copy(was.begin(), was.end(), library.rows.begin() + std::ptrdiff_t(row) * kLineWidth + from);
        return false;
    };
    for (int pass = 0; pass < 6; ++pass) {
        for (int l = 0; l < int(library.assignment.size()); ++l) {
            for (int x = 1; x + 1 < kLineWidth; ++x) {
                if (!splinter(library, l, x)) continue;
                const int row = library.assignment[std::size_t(l)];
                if (pixel_of(l, x) == kBackdropEntry) {
                    // A notch in the cog: fill it from either side.
                    if (!try_mend(row, x, pixel_of(l, x - 1))) try_mend(row, x, pixel_of(l, x + 1));
                } else if (!try_mend(row, x, kBackdropEntry) && !clear_sliver(l, x)) {
                    // A sliver of the cog: or else carry it on to the line above or below.
                    if (!try_mend(library.assignment[std::size_t(l - 1)], x, pixel_of(l, x))) {
                        try_mend(library.assignment[std::size_t(l + 1)], x, pixel_of(l, x));
                    }
                }
            }
        }
    }
    // What is left: a free line may show instead another row made for its line of the box, where
    // that leaves fewer splinters on it and its neighbours and shows it nearly as well.
    auto error = [&](int line, int row) {
        const auto& levels = problem.palettes[std::size_t(problem.palette_of[std::size_t(line)])];
        double sum = 0;
        for (int x = 0; x < kLineWidth; ++x) {
            const double d = levels[library.rows[std::size_t(row) * kLineWidth + x]] - problem.targets[std::size_t(line) * kLineWidth + x];
            sum += problem.weights[std::size_t(line) * kLineWidth + x] * d * d;
        }
        return sum;
    };
    auto splinters_at = [&](int line) {
        int count = 0;
        for (int dl : {-1, 0, 1}) {
            for (int x = 0; x < kLineWidth; ++x) count += splinter(library, line + dl, x);
        }
        return count;
    };
    std::vector<std::vector<int>> rows_of_line(kLines);
    for (std::size_t l = 0; l < library.assignment.size(); ++l) rows_of_line[l % kLines].push_back(library.assignment[l]);
    for (int l = 0; l < int(library.assignment.size()); ++l) {
        const int y = l % kLines;
        if (problem.fixed[std::size_t(l)] >= 0 || y == 0 || y == kLines - 1) continue;
        int& shown = library.assignment[std::size_t(l)];
        int best_splinters = splinters_at(l);
        if (best_splinters == 0) continue;
        const double limit = 1.5 * error(l, shown) + 200;
        int best = shown;
        for (int row : rows_of_line[std::size_t(y)]) {
            shown = row;
            const int count = splinters_at(l);
            if (count < best_splinters && error(l, row) <= limit) {
                best_splinters = count;
                best = row;
            }
        }
        shown = best;
    }
}
const TurningCog& turning_cog() {
    static const TurningCog cog = [] {
        TurningCog c;
        c.sets = shade_sets();
        RowProblem problem;
        problem.width = kLineWidth;
        problem.rows = kLibraryRows;
        problem.values = kShades + 1;
        for (const ShadeSet& set : c.sets) {
            problem.palettes.emplace_back(set.begin(), set.end());
            problem.palettes.back().push_back(kBackdrop);
        }
        CogRenderer renderer;
        for (int f = 0; f < kFrames; ++f) {
            const CogRenderer::Frame frame = renderer.frame(f, c.sets[std::size_t(f % kShadeSets)]);
            problem.targets.insert(problem.targets.end(), frame.level.begin(), frame.level.end());
            std::vector<double> weights = error_weights(frame);
            // Frame 0's lines have no choice of row: the rows they are given should keep to them
            // when other frames' lines come to share them.
            if (f == 0) {
                for (double& w : weights) w *= kFrame0Weight;
            }
            problem.weights.insert(problem.weights.end(), weights.begin(), weights.end());
            for (int y = 0; y < kLines; ++y) {
                problem.palette_of.push_back(f % kShadeSets);
                problem.fixed.push_back(f == 0 ? kFrame0Rows[std::size_t(y)] : -1);
            }
        }
        // Each line of the box through the 30 shade sets, a step each: its two frames that share
        // the set.
        for (int y = 0; y < kLines; ++y) {
            std::vector<std::vector<int>> track;
            for (int s = 0; s < kShadeSets; ++s) track.push_back({s * kLines + y, (s + kShadeSets) * kLines + y});
            problem.tracks.push_back(track);
        }
        c.library = quantise_rows(problem, 30);
        for (int round = 0; round < 4; ++round) remove_splinters(problem, c.library);
        c.free_frames = row_error(problem, c.library, [](int l) { return l >= kLines; });
        c.frame0 = row_error(problem, c.library, [](int l) { return l < kLines; });
        return c;
    }();
    return cog;
}

// ---- The panel.
//
// An engine room's panel in a deep green enamel, dark, so that the cog, whose brightest level is
// about half the DAC's range, is the brightest thing on the screen. The window round the box is
// larger than the box and its inside is the cog's dark blue exactly, so that the box's edges
// vanish and the cog turns with room about it; a lamp hidden in the brass bezel lights the
// window's rim, a cold line along its edge that fades into the blue before it reaches the box.
// Two dim gauges and a row of lamps at the sides, a copper pipe along the foot.

struct Inks {
    uint8_t backdrop;  // the window's inside: the cog's backdrop level
    uint8_t plate;     // kPlateShades, dark to light
    uint8_t bezel;     // kBezelShades
    uint8_t copper;    // kCopperShades
    uint8_t needle, lamp;  // lamp: 3 colours, each dim and lit
    uint8_t rim;           // kRimShades of the rim's light, brightest first
};
constexpr int kPlateShades = 5, kBezelShades = 6, kCopperShades = 5, kRimShades = 3;

Palette cog3d_palette(const std::vector<ShadeSet>& sets, Inks& inks) {
    Palette palette;
    std::vector<Colour6> shades;
    for (int level : sets[0]) shades.push_back({uint8_t(level), uint8_t(level), uint8_t(level)});
    palette.add(shades);
    inks.backdrop = palette.add({{2, 4, 13}});
    if (inks.backdrop != kBackdropEntry) throw std::logic_error("the turning cog's backdrop is not entry 80");
    inks.plate = palette.add(hue_shifted_ramp({.hue = 165, .saturation = 0.42, .dark = 0.05, .light = 0.2, .shift = 0.2}, kPlateShades));
    inks.bezel = palette.add(hue_shifted_ramp({.hue = 42, .saturation = 0.5, .dark = 0.05, .light = 0.42, .shift = 0.25}, kBezelShades));
    inks.copper = palette.add(hue_shifted_ramp({.hue = 22, .saturation = 0.55, .dark = 0.07, .light = 0.42, .warm_hue = 40}, kCopperShades));
    inks.needle = palette.add({from_hsl(32, 0.9, 0.5)});
    inks.lamp = palette.add({from_hsl(38, 0.7, 0.14), from_hsl(38, 0.95, 0.42), from_hsl(130, 0.5, 0.11), from_hsl(130, 0.7, 0.3),
                             from_hsl(0, 0.5, 0.12), from_hsl(0, 0.75, 0.34)});
    inks.rim = palette.add({{30, 52, 60}, {14, 30, 44}, {6, 14, 30}});
    return palette;
}

// The window's opening, round the box.
constexpr int kWindowX = kBoxX - 14, kWindowY = kBoxY - 16, kWindowW = kLineWidth + 28, kWindowH = kLines + 32;
constexpr int kBezel = 10;

// A raised frame `width` pixels wide round the rectangle (x, y, w, h), its corners rounded,
// lit from the top left: its outer slope bright along the top and left and in shade along the
// bottom and right, its inner slope, down into the window, the other way round; a dark line
// where it meets the panel and the opening.
void draw_bezel(Canvas& c, const Inks& inks, int x, int y, int w, int h, int width, int radius) {
    const int ox = x - width, oy = y - width, ow = w + 2 * width, oh = h + 2 * width;
    // How far inside the rounded rectangle a point lies (negative outside), and towards which of
    // its sides the nearest edge is: 0 top, 1 left, 2 bottom, 3 right.
    auto depth = [](int px, int py, int rx, int ry, int rw, int rh, int r, int& side) {
        const double cx = std::clamp(double(px), rx + r + 0.0, rx + rw - 1.0 - r), cy = std::clamp(double(py), ry + r + 0.0, ry + rh - 1.0 - r);
        const double dx = px - cx, dy = py - cy;
        const double d = r - std::hypot(dx, dy);
        if (dx == 0 && dy == 0) {
            const int to[4] = {py - ry, px - rx, ry + rh - 1 - py, rx + rw - 1 - px};
            side = int(std::min_element(to, to + 4) - to);
            return double(*std::min_element(to, to + 4)) + r;
        }
        side = std::fabs(dy) > std::fabs(dx) ? (dy < 0 ? 0 : 2) : (dx < 0 ? 1 : 3);
        return d;
    };
    for (int py = oy; py < oy + oh + 1; ++py) {
        for (int px = ox; px < ox + ow + 1; ++px) {
            int outer_side = 0, inner_side = 0;
            const double in_outer = depth(px, py, ox, oy, ow, oh, radius + width, outer_side);
            const double in_inner = depth(px, py, x, y, w, h, radius, inner_side);
            if (in_inner >= 0) continue;
            if (in_outer < 0) {
                if (depth(px - 1, py - 1, ox, oy, ow, oh, radius + width, outer_side) >= 0) c.set(px, py, inks.plate);  // its shadow
                continue;
            }
            int shade = 3;  // the crest
            if (in_outer < 1 || in_inner > -1) {
                shade = 0;
            } else if (in_outer < width * 0.4) {
                shade = outer_side < 2 ? 5 : 1;
            } else if (-in_inner < width * 0.4) {
                shade = inner_side < 2 ? 1 : 4;
            }
            c.set(px, py, uint8_t(inks.bezel + shade));
        }
    }
}

void draw_bolt(Canvas& c, const Inks& inks, int x, int y) {
    fill_circle(c, x + 1, y + 1, 2, inks.bezel);
    fill_circle(c, x, y, 2, uint8_t(inks.bezel + 3));
    c.set(x - 1, y - 1, uint8_t(inks.bezel + 5));
    c.set(x + 1, y + 1, uint8_t(inks.bezel + 1));
}

// A round dial sunk in a bezel, its ticks round the lower three quarters, the needle at `value`
// (0 to 1 of its sweep).
void draw_gauge(Canvas& c, const Inks& inks, int x, int y, double value) {
    fill_circle(c, x + 2, y + 2, 17, inks.plate);
    fill_circle(c, x, y, 17, uint8_t(inks.bezel + 4));
    fill_circle(c, x + 1, y + 1, 15, uint8_t(inks.bezel + 1));
    fill_circle(c, x, y, 14, inks.plate);
    for (int k = 0; k <= 6; ++k) {
        const double a = M_PI * (0.75 + 1.5 * k / 6);
        draw_line(c, {x + int(std::lround(10 * std::cos(a))), y + int(std::lround(10 * std::sin(a)))},
                  {x + int(std::lround(12 * std::cos(a))), y + int(std::lround(12 * std::sin(a)))}, uint8_t(inks.bezel + 3));
    }
    const double a = M_PI * (0.75 + 1.5 * value);
    draw_line(c, {x, y}, {x + int(std::lround(11 * std::cos(a))), y + int(std::lround(11 * std::sin(a)))}, inks.needle);
    fill_circle(c, x, y, 1, uint8_t(inks.bezel + 4));
}

Canvas cog3d_panel(const Inks& inks) {
    Canvas c(336, 256, inks.plate);
    // Plates of 64 x 64, a faint sheen across each from the top left, their seams bevelled.
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 336; ++x) {
            const int px = x % 64, py = y % 64;
            const double t = 0.15 + 0.55 * (1 - (px + py) / 128.0);
            uint8_t shade = dithered_shade(uint8_t(inks.plate + 1), 2, t, Bayer::four, x, y);
            if (px == 0 || py == 0) shade = uint8_t(inks.plate + 3);
            if (px == 63 || py == 63) shade = inks.plate;
            c.set(x, y, shade);
        }
    }
    for (int py = 0; py < 256; py += 64) {
        for (int px = 0; px < 336; px += 64) {
            for (const auto& [rx, ry] : {std::pair{5, 5}, std::pair{58, 5}, std::pair{5, 58}, std::pair{58, 58}}) {
                c.set(px + rx + 1, py + ry + 1, inks.plate);
                c.set(px + rx, py + ry, uint8_t(inks.plate + 4));
            }
        }
    }
    // The copper pipe along the foot, with a flange where it meets each plate's seam.
    for (int x = 0; x < 336; ++x) {
        for (int i = 0; i < 12; ++i) {
            const int shade = i < 1 || i > 10 ? 0 : i < 3 ? 3 : i < 5 ? 4 : i < 8 ? 2 : 1;
            c.set(x, 216 + i, uint8_t(inks.copper + shade));
        }
        c.set(x, 228, inks.plate);
    }
    for (int fx = 0; fx < 336; fx += 64) {
        fill_rect(c, fx + 28, 213, 8, 18, inks.copper);
        fill_rect(c, fx + 29, 214, 6, 16, uint8_t(inks.copper + 2));
        fill_rect(c, fx + 29, 214, 2, 16, uint8_t(inks.copper + 4));
    }
    // The window, its rim lit from inside the bezel, the bezel round it and its bolts.
    fill_rect(c, kWindowX, kWindowY, kWindowW, kWindowH, inks.backdrop);
    for (int y = kWindowY; y < kWindowY + kWindowH; ++y) {
        for (int x = kWindowX; x < kWindowX + kWindowW; ++x) {
            const int in = std::min({x - kWindowX, kWindowX + kWindowW - 1 - x, y - kWindowY, kWindowY + kWindowH - 1 - y});
            // The line of light, then its fall-off in a 2 x 2 dither over the next three pixels.
            const double light = in == 0 ? 1 : 0.75 - 0.25 * in;
            if (light <= 0) continue;
            const int shade = in == 0 ? 0 : 1 + int(bayer_threshold(Bayer::two, x, y) > light);
            if (shade < kRimShades) c.set(x, y, uint8_t(inks.rim + shade));
        }
    }
    draw_bezel(c, inks, kWindowX, kWindowY, kWindowW, kWindowH, kBezel, 6);
    const int bx0 = kWindowX - kBezel / 2, by0 = kWindowY - kBezel / 2, bx1 = kWindowX + kWindowW - 1 + kBezel / 2,
              by1 = kWindowY + kWindowH - 1 + kBezel / 2;
    for (const auto& [bx, by] : {std::pair{bx0 + 2, by0 + 2}, std::pair{bx1 - 2, by0 + 2}, std::pair{bx0 + 2, by1 - 2},
                                 std::pair{bx1 - 2, by1 - 2}, std::pair{(bx0 + bx1) / 2, by0}, std::pair{(bx0 + bx1) / 2, by1},
                                 std::pair{bx0, (by0 + by1) / 2}, std::pair{bx1, (by0 + by1) / 2}}) {
        draw_bolt(c, inks, bx, by);
    }
    // Instruments at the sides: a gauge each, and lamps below, one lit.
    draw_gauge(c, inks, 48, 84, 0.3);
    draw_gauge(c, inks, 262, 84, 0.72);
    for (int k = 0; k < 3; ++k) {
        for (const int side : {48, 262}) {
            const int lx = side - 12 + 12 * k, ly = 140;
            fill_circle(c, lx + 1, ly + 1, 3, inks.plate);
            fill_circle(c, lx, ly, 3, uint8_t(inks.bezel + 1));
            const bool lit = (side == 48) == (k == 1);
            fill_circle(c, lx, ly, 2, uint8_t(inks.lamp + 2 * k + (lit ? 1 : 0)));
        }
    }
    return c;
}

void write_cog3d(const std::filesystem::path& root) {
    const TurningCog& cog = turning_cog();
    Inks inks{};
    const Palette palette = cog3d_palette(cog.sets, inks);
    Canvas rows(kLineWidth, kLibraryRows, 0);
    for (int k = 0; k < kLibraryRows; ++k) {
        for (int x = 0; x < kLineWidth; ++x) rows.set(x, k, cog.library.rows[std::size_t(k) * kLineWidth + x]);
    }
    write_tiled_picture(root, "maps/7_cog3d", cog3d_panel(inks), palette, {LinearBlock{kLibraryFirstSlot, linear_tiles(rows, 0)}});
}

void write_cog3d_tables(const std::filesystem::path& folder) {
    const TurningCog& cog = turning_cog();
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "cog3d_tables.cpp";
    // Binary, so that Windows writes the same line ends as everywhere else.
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::fprintf(out,
                 "// Written by zobravine-data with the sheet maps/7_cog3d.bmp, whose library rows these offsets\n"
                 "// name. The 59 frames after frame 0 show the rendered cog with a mean error of %.3f and at\n"
                 "// most %.0f levels a pixel, the backdrop counted as level %.0f (frame 0, whose rows are given:\n"
                 "// %.3f and %.0f); %d library rows are used.\n"
                 "#include \"scenes/cog3d.h\"\n\n"
                 "constinit const std::array<uint16_t, kCogFrames * kCogLines> cog3d_rows = {",
                 cog.free_frames.mean, cog.free_frames.worst, kBackdrop, cog.frame0.mean, cog.frame0.worst, cog.library.used_rows);
    for (std::size_t i = 0; i < cog.library.assignment.size(); ++i) {
        if (i % kLines == 0) std::fprintf(out, "\n    // frame %zu", i / kLines);
        if (i % 12 == 0) std::fprintf(out, "\n   ");
        std::fprintf(out, " 0x%04X,", kLibraryStart + kLibraryRowBytes * cog.library.assignment[i]);
    }
    std::fprintf(out, "\n};\n\nconstinit const std::array<uint8_t, kCogShadesBytes> cog3d_shades = {");
    for (std::size_t s = 0; s < cog.sets.size(); ++s) {
        std::fprintf(out, "\n    // set %zu", s);
        for (int i = 0; i < kShades; ++i) {
            if (i % 20 == 0) std::fprintf(out, "\n   ");
            std::fprintf(out, " %d,", cog.sets[s][std::size_t(i)]);
        }
    }
    std::fprintf(out, "\n};\n");
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

const WriterRegistration cog3d_files("maps/7_cog3d", write_cog3d);
const WriterRegistration cog3d_tables("cog3d_tables.cpp", write_cog3d_tables, WriterOutput::demo_sources);

}  // namespace data
