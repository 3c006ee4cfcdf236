// Direct2D geometries: rounded rectangles, ellipses and paths written through a sink;
// bounds, hit tests and combining (through Clipper, on flattened outlines).
#include "graphics/D2D.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace plat::detail {
namespace {

// A quarter of an ellipse as one cubic: the control points lie this far along the tangents.
constexpr float kKappa = 0.5522847498f;

// Treats the point as a row vector; a null matrix means no change. With _11 = 2, _21 = 0 and _31 =
// 10, an x of 3 becomes 16.
D2D1_POINT_2F Apply(const D2D1_MATRIX_3X2_F* m, D2D1_POINT_2F p) {
    if (!m) return p;
    return {p.x * m->_11 + p.y * m->_21 + m->_31, p.x * m->_12 + p.y * m->_22 + m->_32};
}

// Quarter arcs, clockwise on the screen, from the end of one side to the start of the next.
void AddArc(Figure& f, D2D1_POINT_2F from, D2D1_POINT_2F to, D2D1_POINT_2F corner) {
    // Each control point goes from its end of the arc towards the corner where the two tangents
    // meet. With from.x = 0 and corner.x = 10, c1.x is about 5.52.
    D2D1_POINT_2F c1{from.x + (corner.x - from.x) * kKappa, from.y + (corner.y - from.y) * kKappa};
    D2D1_POINT_2F c2{to.x + (corner.x - to.x) * kKappa, to.y + (corner.y - to.y) * kKappa};
    f.segments.push_back({true, c1, c2, to});
}

// A line uses only p3, its end point. Its start is the end of the segment before it, or the start
// of the figure.
void AddLine(Figure& f, D2D1_POINT_2F to) { f.segments.push_back({false, {}, {}, to}); }

// Appends the points after p0 up to the curve's end, but not p0 itself, which the caller already
// has in the polygon. A curve that isn't flat yet is cut in two and each half is handled in the
// same way.
void FlattenCubic(D2D1_POINT_2F p0, const Segment& s, float tolerance, Polygon& out, int depth) {
    // Flat enough when both control points lie within tolerance of the chord.
    float dx = s.p3.x - p0.x, dy = s.p3.y - p0.y;
    // The cross product is the control point's distance from the chord times the chord's length.
    // Comparing squares against tolerance squared times chord2 thus needs neither a root nor a
    // division.
    float d1 = std::fabs((s.p1.x - s.p3.x) * dy - (s.p1.y - s.p3.y) * dx);
    float d2 = std::fabs((s.p2.x - s.p3.x) * dy - (s.p2.y - s.p3.y) * dx);
    float chord2 = dx * dx + dy * dy;
    // The depth limit bounds the work for a tiny tolerance or for coordinates that never pass the
    // test: one curve gives at most 2^16 = 65536 points.
    if (depth >= 16 || (d1 + d2) * (d1 + d2) <= tolerance * tolerance * chord2 ||
        (chord2 < 1e-12f && std::fabs(s.p1.x - p0.x) + std::fabs(s.p1.y - p0.y) < tolerance)) {
        out.push_back(s.p3);
        return;
    }
    auto mid = [](D2D1_POINT_2F a, D2D1_POINT_2F b) { return D2D1_POINT_2F{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    // Repeated midpoints split the cubic at its middle without error. The point m lies on the
    // curve, and the two halves together trace the same curve.
    D2D1_POINT_2F a = mid(p0, s.p1), b = mid(s.p1, s.p2), c = mid(s.p2, s.p3);
    D2D1_POINT_2F ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
    // The first half must go first, since points are appended in the order the outline is drawn.
    FlattenCubic(p0, {true, a, ab, m}, tolerance, out, depth + 1);
    FlattenCubic(m, {true, bc, c, s.p3}, tolerance, out, depth + 1);
}

// Clipper works on integers: a sixteenth of a thousandth of a DIP is far below any tolerance.
constexpr double kClipperScale = 16384.0;

// Rounds each coordinate to Clipper's grid, so 1.5 becomes 24576. Call FiniteOutline first: NaN
// and infinity have no integer value.
ClipperLib::Paths ToClipper(const std::vector<Polygon>& polygons) {
    ClipperLib::Paths paths;
    for (const Polygon& p : polygons) {
        ClipperLib::Path path;
        for (D2D1_POINT_2F pt : p)
            path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(double(pt.x) * kClipperScale)),
                              static_cast<ClipperLib::cInt>(std::llround(double(pt.y) * kClipperScale)));
        // Fewer than three points enclose no area, so such outlines are left out.
        if (path.size() >= 3) paths.push_back(std::move(path));
    }
    return paths;
}

ClipperLib::PolyFillType FillTypeOf(const Outline& o) {
    return o.fillMode == D2D1_FILL_MODE_WINDING ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
}

bool FiniteOutline(const std::vector<Polygon>& polygons) {
    for (const Polygon& p : polygons)
        for (D2D1_POINT_2F pt : p)
            // Beyond this the integer coordinates of Clipper would overflow.
            if (!std::isfinite(pt.x) || !std::isfinite(pt.y) || std::fabs(pt.x) > 1e9f || std::fabs(pt.y) > 1e9f)
                return false;
    return true;
}

// Zero, negative, infinite and NaN tolerances all fall back to the default. Bounds passes 0 to get
// exactly that.
float EffectiveTolerance(float tolerance) {
    return tolerance > 0 && std::isfinite(tolerance) ? tolerance : kDefaultFlatteningTolerance;
}

}  // namespace

// Turns each figure into one polygon. Points are transformed before flattening, so the tolerance
// applies to the transformed shape and an enlarged curve gets more points. The start point isn't
// repeated at the end; users of the polygons close them themselves. Hollow figures are included
// only on request.
std::vector<Polygon> Flatten(const Outline& outline, const D2D1_MATRIX_3X2_F* transform, float tolerance,
                             bool includeHollow) {
    tolerance = EffectiveTolerance(tolerance);
    std::vector<Polygon> result;
    for (const Figure& f : outline.figures) {
        if (!f.filled && !includeHollow) continue;
        Polygon p{Apply(transform, f.start)};
        for (const Segment& s : f.segments) {
            // The last point of the polygon is the start of the next segment. It is passed by
            // value, so it stays valid while FlattenCubic makes the polygon grow.
            if (s.cubic)
                FlattenCubic(p.back(), {true, Apply(transform, s.p1), Apply(transform, s.p2), Apply(transform, s.p3)},
                             tolerance, p, 0);
            else
                p.push_back(Apply(transform, s.p3));
        }
        result.push_back(std::move(p));
    }
    return result;
}

// Adds the figures to the current Cairo path with their curves intact, leaving the flattening to
// Cairo. It starts no new path, so what the context already holds is kept.
void AppendPath(cairo_t* cr, const Outline& outline, bool filledOnly) {
    for (const Figure& f : outline.figures) {
        if (filledOnly && !f.filled) continue;
        cairo_move_to(cr, f.start.x, f.start.y);
        for (const Segment& s : f.segments) {
            if (s.cubic)
                cairo_curve_to(cr, s.p1.x, s.p1.y, s.p2.x, s.p2.y, s.p3.x, s.p3.y);
            else
                cairo_line_to(cr, s.p3.x, s.p3.y);
        }
        // With filledOnly set, open figures are closed as well, because a filled area needs a
        // complete border. Otherwise an open figure keeps its two loose ends for stroking.
        if (f.closed || filledOnly) cairo_close_path(cr);
    }
}

// Takes the smallest box around the flattened points, hollow figures included. The box starts
// inside out so that the first point sets all four sides. A shape without figures keeps that
// inverted box, with left greater than right, and still returns success.
HRESULT GeometryCore::Bounds(const D2D1_MATRIX_3X2_F* transform, D2D1_RECT_F* bounds) const {
    if (!bounds) return E_POINTER;
    *bounds = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    if (!Ready()) return D2DERR_WRONG_STATE;
    return rt::Guard([&] {
        for (const Polygon& p : Flatten(Shape(), transform, 0, true)) {
            for (D2D1_POINT_2F pt : p) {
                bounds->left = std::min(bounds->left, pt.x);
                bounds->top = std::min(bounds->top, pt.y);
                bounds->right = std::max(bounds->right, pt.x);
                bounds->bottom = std::max(bounds->bottom, pt.y);
            }
        }
    });
}

// Sends a ray from the point to the right and counts the edges it crosses, both as a plain count
// and signed by direction; the fill mode then picks which one decides. Hollow figures don't count.
// For two nested squares drawn in the same direction, a point in the inner one has 2 crossings and
// a winding of 2 or -2: inside in winding mode, outside in alternate mode.
HRESULT GeometryCore::Contains(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* transform, float tolerance,
                               bool* contains) const {
    if (!contains) return E_POINTER;
    *contains = false;
    if (!Ready()) return D2DERR_WRONG_STATE;
    return rt::Guard([&] {
        int winding = 0, crossings = 0;
        for (const Polygon& p : Flatten(Shape(), transform, tolerance, false)) {
            for (size_t i = 0; i < p.size(); ++i) {
                // The remainder joins the last point to the first, so open figures are tested as
                // if closed.
                D2D1_POINT_2F a = p[i], b = p[(i + 1) % p.size()];
                // Only one end of the edge counts as being on the line, so a ray through a shared
                // corner isn't counted twice. Horizontal edges never pass the test, which also
                // keeps the division below from dividing by zero.
                if ((a.y <= point.y) != (b.y <= point.y)) {
                    float x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
                    if (x > point.x) {
                        ++crossings;
                        winding += b.y > a.y ? 1 : -1;
                    }
                }
            }
        }
        *contains = Shape().fillMode == D2D1_FILL_MODE_WINDING ? winding != 0 : (crossings & 1) != 0;
    });
}

// Flattens both shapes, lets Clipper combine them and writes the result to the sink as closed,
// filled figures made of lines. Curves don't survive. The transform applies to the input only, and
// exclude takes the input away from this geometry, so the order matters for that mode. The sink is
// left open, and the caller must close it.
HRESULT GeometryCore::Combine(ID2D1Geometry* input, D2D1_COMBINE_MODE mode, const D2D1_MATRIX_3X2_F* inputTransform,
                              float tolerance, ID2D1SimplifiedGeometrySink* sink) const {
    if (!input || !sink) return E_INVALIDARG;
    // The core is found behind the interface at run time, so a geometry that isn't built on
    // GeometryCore is refused.
    auto* other = dynamic_cast<GeometryCore*>(input);
    if (!other) return E_INVALIDARG;
    if (other->Factory() != Factory()) return D2DERR_WRONG_FACTORY;
    // A path counts as a shape only once its sink is closed, so combining one that is empty or
    // still being written fails here.
    if (!Ready() || !other->Ready()) return D2DERR_WRONG_STATE;
    ClipperLib::ClipType type;
    switch (mode) {
        case D2D1_COMBINE_MODE_UNION: type = ClipperLib::ctUnion; break;
        case D2D1_COMBINE_MODE_INTERSECT: type = ClipperLib::ctIntersection; break;
        case D2D1_COMBINE_MODE_XOR: type = ClipperLib::ctXor; break;
        case D2D1_COMBINE_MODE_EXCLUDE: type = ClipperLib::ctDifference; break;
        default: return E_INVALIDARG;
    }
    return rt::Guard([&]() -> HRESULT {
        auto subject = Flatten(Shape(), nullptr, tolerance, false);
        auto clip = Flatten(other->Shape(), inputTransform, tolerance, false);
        // Must come before ToClipper, whose rounding is only defined for finite values within
        // integer range.
        if (!FiniteOutline(subject) || !FiniteOutline(clip)) return E_INVALIDARG;
        ClipperLib::Clipper clipper;
        // The last argument marks the outlines as closed, so Clipper joins the last point to the
        // first.
        clipper.AddPaths(ToClipper(subject), ClipperLib::ptSubject, true);
        clipper.AddPaths(ToClipper(clip), ClipperLib::ptClip, true);
        ClipperLib::Paths solution;
        // Each operand keeps its own fill rule, so a winding shape can be combined with an
        // alternate one.
        if (!clipper.Execute(type, solution, FillTypeOf(Shape()), FillTypeOf(other->Shape()))) return E_FAIL;
        // Outer rings and holes come out with opposite turning, so either fill mode of
        // the receiving path fills them right.
        for (const ClipperLib::Path& path : solution) {
            if (path.size() < 3) continue;
            std::vector<D2D1_POINT_2F> points;
            points.reserve(path.size());
            for (const ClipperLib::IntPoint& pt : path)
                points.push_back({static_cast<float>(pt.X / kClipperScale), static_cast<float>(pt.Y / kClipperScale)});
            // A failure from the sink is thrown and stops the loop. Figures written before it stay
            // in the sink.
            ThrowIfFailed(sink->BeginFigure(points[0], D2D1_FIGURE_BEGIN_FILLED));
            // The first point went to BeginFigure, so only the others are added. Closing the
            // figure draws the last side: a triangle is one start, two lines and the close.
            ThrowIfFailed(sink->AddLines(points.data() + 1, static_cast<uint32_t>(points.size() - 1)));
            ThrowIfFailed(sink->EndFigure(D2D1_FIGURE_END_CLOSED));
        }
        return S_OK;
    });
}

FactoryThreading& GeometryCore::Threading() const { return factory_->Threading(); }

// The body lives in this source file, so each geometry class needs an explicit instantiation at
// the end of the file.
template <class D, class I>
HRESULT GeometryObject<D, I>::GetFactory(ID2D1Factory** factory) {
    FactoryThreading::Scope scope(Threading());
    if (!factory) return E_POINTER;
    ComPtr<ID2D1Factory>(Factory()).CopyTo(factory);
    return S_OK;
}

// Builds the outline once, clockwise from the left end of the top side. Swapped edges are put in
// order first, while rect_ keeps what the caller passed and is what GetRoundedRect returns.
RoundedRectangleGeometry::RoundedRectangleGeometry(ComPtr<D2DFactory> factory, const D2D1_ROUNDED_RECT& rect)
    : GeometryObject(std::move(factory)), rect_(rect) {
    const D2D1_RECT_F& r = rect.rect;
    float left = std::min(r.left, r.right), right = std::max(r.left, r.right);
    float top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
    // A radius can't exceed half the side, or opposite corners would overlap: at width 100, a
    // radiusX of 80 becomes 50.
    float rx = std::clamp(rect.radiusX, 0.0f, (right - left) / 2);
    float ry = std::clamp(rect.radiusY, 0.0f, (bottom - top) / 2);
    if (!(rx >= 0)) rx = 0;  // NaN
    if (!(ry >= 0)) ry = 0;
    Figure f{{left + rx, top}, {}, true, true};
    AddLine(f, {right - rx, top});
    if (rx > 0 && ry > 0) AddArc(f, {right - rx, top}, {right, top + ry}, {right, top});
    AddLine(f, {right, bottom - ry});
    if (rx > 0 && ry > 0) AddArc(f, {right, bottom - ry}, {right - rx, bottom}, {right, bottom});
    AddLine(f, {left + rx, bottom});
    if (rx > 0 && ry > 0) AddArc(f, {left + rx, bottom}, {left, bottom - ry}, {left, bottom});
    AddLine(f, {left, top + ry});
    if (rx > 0 && ry > 0) AddArc(f, {left, top + ry}, {left + rx, top}, {left, top});
    outline_.figures.push_back(std::move(f));
}

HRESULT RoundedRectangleGeometry::GetRoundedRect(D2D1_ROUNDED_RECT* rect) {
    FactoryThreading::Scope scope(Threading());
    if (!rect) return E_POINTER;
    *rect = rect_;
    return S_OK;
}

// Builds the outline from four quarter arcs, clockwise from the top. Negative radii count by their
// size in the outline, but GetEllipse returns them as they were given.
EllipseGeometry::EllipseGeometry(ComPtr<D2DFactory> factory, const D2D1_ELLIPSE& ellipse)
    : GeometryObject(std::move(factory)), ellipse_(ellipse) {
    const float cx = ellipse.point.x, cy = ellipse.point.y;
    const float rx = std::fabs(ellipse.radiusX), ry = std::fabs(ellipse.radiusY);
    D2D1_POINT_2F top{cx, cy - ry}, right{cx + rx, cy}, bottom{cx, cy + ry}, left{cx - rx, cy};
    Figure f{top, {}, true, true};
    AddArc(f, top, right, {cx + rx, cy - ry});
    AddArc(f, right, bottom, {cx + rx, cy + ry});
    AddArc(f, bottom, left, {cx - rx, cy + ry});
    AddArc(f, left, top, {cx - rx, cy - ry});
    outline_.figures.push_back(std::move(f));
}

HRESULT EllipseGeometry::GetEllipse(D2D1_ELLIPSE* ellipse) {
    FactoryThreading::Scope scope(Threading());
    if (!ellipse) return E_POINTER;
    *ellipse = ellipse_;
    return S_OK;
}

namespace {

// Writes straight into the outline of the path that opened it, under that path's factory lock. Two
// flags keep the order of calls: fill mode and new figures only between figures, segments only
// inside one, and nothing after Close. Holding the path by ComPtr keeps it alive while the sink
// exists.
class GeometrySink final : public rt::Object<GeometrySink, ID2D1GeometrySink, rt::NonAgile> {
public:
    explicit GeometrySink(ComPtr<PathGeometry> path) : path_(std::move(path)) {}

    HRESULT SetFillMode(D2D1_FILL_MODE mode) override {
        FactoryThreading::Scope scope(path_->Threading());
        if (closed_ || inFigure_) return D2DERR_WRONG_STATE;
        if (mode != D2D1_FILL_MODE_ALTERNATE && mode != D2D1_FILL_MODE_WINDING) return E_INVALIDARG;
        path_->Writable().fillMode = mode;
        return S_OK;
    }
    HRESULT BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) override {
        FactoryThreading::Scope scope(path_->Threading());
        if (closed_ || inFigure_) return D2DERR_WRONG_STATE;
        return rt::Guard([&] {
            // The figure starts as open; EndFigure decides whether it is closed. The flag is set
            // only after the figure is stored, so if the allocation fails the sink isn't left
            // inside a figure that doesn't exist.
            path_->Writable().figures.push_back({start, {}, begin == D2D1_FIGURE_BEGIN_FILLED, false});
            inFigure_ = true;
        });
    }
    HRESULT AddLines(const D2D1_POINT_2F* points, uint32_t count) override {
        FactoryThreading::Scope scope(path_->Threading());
        if (closed_ || !inFigure_) return D2DERR_WRONG_STATE;
        // A null array is accepted when the count is 0, and the call then adds nothing.
        if (count && !points) return E_POINTER;
        return rt::Guard([&] {
            auto& segments = path_->Writable().figures.back().segments;
            for (uint32_t i = 0; i < count; ++i) segments.push_back({false, {}, {}, points[i]});
        });
    }
    HRESULT AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, uint32_t count) override {
        FactoryThreading::Scope scope(path_->Threading());
        if (closed_ || !inFigure_) return D2DERR_WRONG_STATE;
        if (count && !beziers) return E_POINTER;
        return rt::Guard([&] {
            auto& segments = path_->Writable().figures.back().segments;
            for (uint32_t i = 0; i < count; ++i)
                segments.push_back({true, beziers[i].point1, beziers[i].point2, beziers[i].point3});
        });
    }
    // Takes no lock and checks no state itself, since AddLines does both.
    HRESULT AddLine(D2D1_POINT_2F point) override { return AddLines(&point, 1); }
    HRESULT AddBezier(const D2D1_BEZIER_SEGMENT* bezier) override {
        if (!bezier) return E_POINTER;
        return AddBeziers(bezier, 1);
    }
    HRESULT EndFigure(D2D1_FIGURE_END end) override {
        FactoryThreading::Scope scope(path_->Threading());
        if (closed_ || !inFigure_) return D2DERR_WRONG_STATE;
        // The segments added so far all went to the last figure, so that is the one being ended.
        path_->Writable().figures.back().closed = end == D2D1_FIGURE_END_CLOSED;
        inFigure_ = false;
        return S_OK;
    }
    HRESULT Close() override {
        FactoryThreading::Scope scope(path_->Threading());
        if (closed_) return D2DERR_WRONG_STATE;
        // Set before the check for an unended figure, so a Close that fails still ends the sink
        // and a second call is refused.
        closed_ = true;
        if (inFigure_) {
            // An unended figure makes the whole path unusable, as a failed write does.
            path_->Writable().figures.clear();
            path_->MarkClosed();
            return D2DERR_WRONG_STATE;
        }
        path_->MarkClosed();
        return S_OK;
    }

private:
    ComPtr<PathGeometry> path_;
    bool inFigure_ = false;
    bool closed_ = false;
};

}  // namespace

HRESULT PathGeometry::Open(ID2D1GeometrySink** sink) {
    FactoryThreading::Scope scope(Threading());
    return NativeCall(sink, [&] {
        // A path can be opened only once: the state leaves Empty here and nothing in this method
        // puts it back. A second Open fails even after the first sink is closed.
        if (state_ != State::Empty) return D2DERR_WRONG_STATE;
        state_ = State::Open;
        return HandOut(rt::Make<GeometrySink>(ComPtr<PathGeometry>(this)), sink);
    });
}

HRESULT PathGeometry::GetFigureCount(uint32_t* count) {
    FactoryThreading::Scope scope(Threading());
    if (!count) return E_POINTER;
    *count = 0;
    // The counts are available only once the path is ready. Until then the caller gets 0 and an
    // error, not a half-written figure count.
    if (!Ready()) return D2DERR_WRONG_STATE;
    *count = static_cast<uint32_t>(outline_.figures.size());
    return S_OK;
}

HRESULT PathGeometry::GetSegmentCount(uint32_t* count) {
    FactoryThreading::Scope scope(Threading());
    if (!count) return E_POINTER;
    *count = 0;
    if (!Ready()) return D2DERR_WRONG_STATE;
    size_t n = 0;
    // Only stored segments are counted. The side drawn by closing a figure isn't one, so a
    // triangle made of a start, two lines and a closed end counts 2.
    for (const Figure& f : outline_.figures) n += f.segments.size();
    *count = static_cast<uint32_t>(n);
    return S_OK;
}

// Creates GetFactory for each geometry class, as its body can't be seen from other source files. A
// new class built on GeometryObject needs its own line here, or linking would fail.
template class GeometryObject<RoundedRectangleGeometry, ID2D1RoundedRectangleGeometry>;
template class GeometryObject<EllipseGeometry, ID2D1EllipseGeometry>;
template class GeometryObject<PathGeometry, ID2D1PathGeometry>;

}  // namespace plat::detail
