// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/geo/crstransform.h"

#include <proj.h>

#include <cmath>
#include <limits>

namespace {
struct ContextGuard {
    PJ_CONTEXT* context = proj_context_create();
    ContextGuard() { proj_log_level(context, PJ_LOG_NONE); }
    ~ContextGuard() { proj_context_destroy(context); }
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;
};

struct ObjectGuard {
    PJ* object;
    explicit ObjectGuard(PJ* object) : object(object) {}
    ~ObjectGuard() { proj_destroy(object); }
    ObjectGuard(const ObjectGuard&) = delete;
    ObjectGuard& operator=(const ObjectGuard&) = delete;
};

QString lastError(PJ_CONTEXT* context) {
    const char* text = proj_context_errno_string(context, proj_context_errno(context));
    return text ? QString::fromUtf8(text) : QString();
}

bool axisInMetres(PJ_CONTEXT* context, PJ* cs, int axis) {
    double factor = 0.0;
    if (!proj_cs_get_axis_info(context, cs, axis, nullptr, nullptr, nullptr, &factor, nullptr,
                               nullptr, nullptr))
        return false;
    return factor == 1.0;
}

bool metricAxes(PJ_CONTEXT* context, PJ* crs) {
    const ObjectGuard cs(proj_crs_get_coordinate_system(context, crs));
    if (!cs.object || proj_cs_get_axis_count(context, cs.object) < 2)
        return false;
    return axisInMetres(context, cs.object, 0) && axisInMetres(context, cs.object, 1);
}
} // namespace

CrsDescription describeCrs(const QString& code) {
    CrsDescription description;
    if (code.trimmed().isEmpty())
        return description;
    const ContextGuard guard;
    const ObjectGuard crs(proj_create(guard.context, code.toUtf8().constData()));
    if (!crs.object || !proj_is_crs(crs.object))
        return description;
    description.known = true;
    if (const char* name = proj_get_name(crs.object))
        description.name = QString::fromUtf8(name);
    const PJ_TYPE type = proj_get_type(crs.object);
    description.geographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
    description.projected = type == PJ_TYPE_PROJECTED_CRS;
    description.metricProjected = description.projected && metricAxes(guard.context, crs.object);
    return description;
}

void CrsTransform::ContextDeleter::operator()(pj_ctx* c) const {
    proj_context_destroy(c);
}

void CrsTransform::OperationDeleter::operator()(PJconsts* p) const {
    proj_destroy(p);
}

CrsTransform::CrsTransform(const QString& source, const QString& target)
    : context(proj_context_create()) {
    if (!context) {
        errorText = QStringLiteral("PROJ could not start.");
        return;
    }
    proj_log_level(context.get(), PJ_LOG_NONE);
    PJ* raw = proj_create_crs_to_crs(context.get(), source.toUtf8().constData(),
                                     target.toUtf8().constData(), nullptr);
    if (!raw) {
        errorText = QStringLiteral("No transformation from %1 to %2: %3")
                        .arg(source, target, lastError(context.get()));
        return;
    }
    const std::unique_ptr<PJconsts, OperationDeleter> authorityOrder(raw);
    operation.reset(proj_normalize_for_visualization(context.get(), authorityOrder.get()));
    if (!operation)
        errorText = QStringLiteral("No transformation from %1 to %2: %3")
                        .arg(source, target, lastError(context.get()));
}

CrsTransform::~CrsTransform() = default;
CrsTransform::CrsTransform(CrsTransform&& other) noexcept = default;
CrsTransform& CrsTransform::operator=(CrsTransform&& other) noexcept = default;

int CrsTransform::transform(std::vector<Point3D>& points) const {
    if (!operation)
        return static_cast<int>(points.size());
    int failed = 0;
    for (Point3D& p : points) {
        PJ_COORD c = proj_coord(p.x, p.y, 0.0, HUGE_VAL);
        proj_errno_reset(operation.get());
        c = proj_trans(operation.get(), PJ_FWD, c);
        if (std::isfinite(c.xy.x) && std::isfinite(c.xy.y) && c.xy.x != HUGE_VAL &&
            c.xy.y != HUGE_VAL) {
            p.x = c.xy.x;
            p.y = c.xy.y;
        } else {
            p.x = p.y = std::numeric_limits<double>::quiet_NaN();
            ++failed;
        }
    }
    return failed;
}
