// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/geo/crstransform.h"

#include <proj.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace {

// PROJ and the network, TLS and database libraries it pulls in are opened on first use, not
// at every start of the program: most projects never name a coordinate system, and linking
// them all cost every start tens of milliseconds.
struct ProjLibrary {
    // Each pointer is typed with decltype from the PROJ header's own declaration, so a changed
    // signature fails to compile instead of being called wrongly; all stay null until the
    // constructor resolves them.
    decltype(&proj_context_create) context_create = nullptr;
    decltype(&proj_context_destroy) context_destroy = nullptr;
    decltype(&proj_log_level) log_level = nullptr;
    decltype(&proj_destroy) destroy = nullptr;
    decltype(&proj_context_errno) context_errno = nullptr;
    decltype(&proj_context_errno_string) context_errno_string = nullptr;
    decltype(&proj_cs_get_axis_info) cs_get_axis_info = nullptr;
    decltype(&proj_crs_get_coordinate_system) crs_get_coordinate_system = nullptr;
    decltype(&proj_cs_get_axis_count) cs_get_axis_count = nullptr;
    decltype(&proj_create) create = nullptr;
    decltype(&proj_is_crs) is_crs = nullptr;
    decltype(&proj_get_name) get_name = nullptr;
    decltype(&proj_get_type) get_type = nullptr;
    decltype(&proj_create_crs_to_crs) create_crs_to_crs = nullptr;
    decltype(&proj_normalize_for_visualization) normalize_for_visualization = nullptr;
    decltype(&proj_errno_reset) errno_reset = nullptr;
    decltype(&proj_trans) trans = nullptr;
    QString error; // why it could not be opened; empty once it is

    // RTLD_NOW binds every undefined symbol of PROJ and its dependencies during dlopen, so a
    // broken install fails here with the loader's message instead of in a later call; RTLD_LOCAL
    // keeps PROJ's symbols out of the global lookup.
    explicit ProjLibrary(const char* soname) {
        void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            error = QString::fromLocal8Bit(dlerror());
            return;
        }
        // The && chain stops at the first missing symbol, so later pointers stay null and `error`
        // names only that first one.
        const bool found =
            resolve(handle, context_create, "proj_context_create") &&
            resolve(handle, context_destroy, "proj_context_destroy") &&
            resolve(handle, log_level, "proj_log_level") &&
            resolve(handle, destroy, "proj_destroy") &&
            resolve(handle, context_errno, "proj_context_errno") &&
            resolve(handle, context_errno_string, "proj_context_errno_string") &&
            resolve(handle, cs_get_axis_info, "proj_cs_get_axis_info") &&
            resolve(handle, crs_get_coordinate_system, "proj_crs_get_coordinate_system") &&
            resolve(handle, cs_get_axis_count, "proj_cs_get_axis_count") &&
            resolve(handle, create, "proj_create") && resolve(handle, is_crs, "proj_is_crs") &&
            resolve(handle, get_name, "proj_get_name") &&
            resolve(handle, get_type, "proj_get_type") &&
            resolve(handle, create_crs_to_crs, "proj_create_crs_to_crs") &&
            resolve(handle, normalize_for_visualization, "proj_normalize_for_visualization") &&
            resolve(handle, errno_reset, "proj_errno_reset") &&
            resolve(handle, trans, "proj_trans");
        // Kept open for the rest of the run: contexts and objects may outlive any one caller.
        if (!found)
            context_create = nullptr;
    }

    // The constructor clears context_create on any failure, so this one pointer stands for the
    // whole table: when it is set, every other pointer was resolved too.
    bool usable() const { return context_create != nullptr; }

    // `function` receives dlsym's result cast to its own pointer type; only the first missing name
    // is written to `error`, because later calls find it non-empty.
    template <typename Function> bool resolve(void* handle, Function& function, const char* name) {
        function = reinterpret_cast<Function>(dlsym(handle, name));
        if (!function && error.isEmpty())
            error = QStringLiteral("it lacks %1").arg(QString::fromLatin1(name));
        return function != nullptr;
    }
};

// Another library than the installed one, for tests; never freed, as function pointers into
// it may still be held.
std::atomic<const ProjLibrary*> replacement{nullptr};

// Opened once, by the first caller, whichever thread it runs on.
const ProjLibrary& proj() {
    // Acquire pairs with the release in openProjLibraryForTesting, so a replacement built on
    // another thread is seen fully constructed; while one is set, the installed library is not
    // consulted or even opened.
    if (const ProjLibrary* other = replacement.load(std::memory_order_acquire))
        return *other;
    // A function-local static is initialised exactly once even when several threads arrive
    // together; a failed open is also kept, so later callers get the same error without retrying.
    static const ProjLibrary installed(TELLURIX_PROJ_LIBRARY);
    return installed;
}

// The user must learn which library is missing to install it; the loader's own words say so
// and why.
QString unavailableText() {
    // Callers reach this only after usable() was false, so `error` holds the dlerror text or the
    // name of the first missing symbol.
    return QStringLiteral("The coordinate library PROJ could not be loaded: %1").arg(proj().error);
}

struct ContextGuard {
    // The context is made in the member initialiser so it already exists when the constructor body
    // turns logging off; callers check usable() first, since these calls go through the resolved
    // pointers.
    PJ_CONTEXT* context = proj().context_create();
    ContextGuard() { proj().log_level(context, PJ_LOG_NONE); }
    ~ContextGuard() { proj().context_destroy(context); }
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;
};

// Destroys the object when the scope ends, including the early returns of describeCrs and
// metricAxes.
struct ObjectGuard {
    PJ* object;
    explicit ObjectGuard(PJ* object) : object(object) {}
    ~ObjectGuard() { proj().destroy(object); }
    ObjectGuard(const ObjectGuard&) = delete;
    ObjectGuard& operator=(const ObjectGuard&) = delete;
};

// Reads the context's current error number and turns it into PROJ's text; a null text gives an
// empty string.
QString lastError(PJ_CONTEXT* context) {
    const char* text = proj().context_errno_string(context, proj().context_errno(context));
    return text ? QString::fromUtf8(text) : QString();
}

// Only the unit conversion factor is requested; an axis in feet has a factor below 1 and fails the
// exact comparison, as does any axis PROJ cannot describe.
bool axisInMetres(PJ_CONTEXT* context, PJ* cs, int axis) {
    double factor = 0.0;
    if (!proj().cs_get_axis_info(context, cs, axis, nullptr, nullptr, nullptr, &factor, nullptr,
                                 nullptr, nullptr))
        return false;
    return factor == 1.0;
}

// Only the first two axes are checked, so a projected CRS with a third height axis in other units
// still counts as metric; a CRS with fewer than two axes does not.
bool metricAxes(PJ_CONTEXT* context, PJ* crs) {
    const ObjectGuard cs(proj().crs_get_coordinate_system(context, crs));
    if (!cs.object || proj().cs_get_axis_count(context, cs.object) < 2)
        return false;
    return axisInMetres(context, cs.object, 0) && axisInMetres(context, cs.object, 1);
}
} // namespace

void openProjLibraryForTesting(const char* soname) {
    // The new library is fully constructed before the store publishes it; the previous replacement
    // is left in place unfreed, and nullptr makes proj() fall back to the installed library.
    replacement.store(soname ? new ProjLibrary(soname) : nullptr, std::memory_order_release);
}

// A known system whose name PROJ did not give returns an empty name here.
QString CrsDescription::label() const {
    if (known)
        return name;
    return unavailable.isEmpty() ? QStringLiteral("unknown to PROJ") : unavailable;
}

QString CrsDescription::unknownText(const QString& code) const {
    return unavailable.isEmpty() ? QStringLiteral("PROJ does not know %1.").arg(code) : unavailable;
}

// Each call makes and destroys its own context, so nothing is cached between calls. A blank code
// returns the default description with an empty `unavailable`, so label() shows "unknown to PROJ".
CrsDescription describeCrs(const QString& code) {
    CrsDescription description;
    if (code.trimmed().isEmpty())
        return description;
    if (!proj().usable()) {
        description.unavailable = unavailableText();
        return description;
    }
    const ContextGuard guard;
    const ObjectGuard crs(proj().create(guard.context, code.toUtf8().constData()));
    // An object that PROJ can build but that is not a CRS, such as an operation, is reported as
    // unknown.
    if (!crs.object || !proj().is_crs(crs.object))
        return description;
    description.known = true;
    if (const char* name = proj().get_name(crs.object))
        description.name = QString::fromUtf8(name);
    const PJ_TYPE type = proj().get_type(crs.object);
    // Only 2-D and 3-D geographic types count; a geocentric or compound CRS is neither geographic
    // nor projected.
    description.geographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
    description.projected = type == PJ_TYPE_PROJECTED_CRS;
    description.metricProjected = description.projected && metricAxes(guard.context, crs.object);
    return description;
}

// Deleters go through proj(), so they call into whichever library is current; this is why no PROJ
// object may be alive when openProjLibraryForTesting switches it.
void CrsTransform::ContextDeleter::operator()(pj_ctx* c) const {
    proj().context_destroy(c);
}

void CrsTransform::OperationDeleter::operator()(PJconsts* p) const {
    proj().destroy(p);
}

// Steps run in order: library, context, logging off, the authority-order operation, then its
// visual-order form. Any failure sets errorText and leaves `operation` null, so isValid() is
// false.
CrsTransform::CrsTransform(const QString& source, const QString& target) {
    if (!proj().usable()) {
        errorText = unavailableText();
        return;
    }
    context.reset(proj().context_create());
    if (!context) {
        errorText = QStringLiteral("PROJ could not start.");
        return;
    }
    proj().log_level(context.get(), PJ_LOG_NONE);
    // The null area argument leaves PROJ to choose among candidate operations without an area of
    // use.
    PJ* raw = proj().create_crs_to_crs(context.get(), source.toUtf8().constData(),
                                       target.toUtf8().constData(), nullptr);
    if (!raw) {
        errorText = QStringLiteral("No transformation from %1 to %2: %3")
                        .arg(source, target, lastError(context.get()));
        return;
    }
    // The authority-order operation is needed only to derive the visual one; this pointer destroys
    // it when the constructor ends, whether or not normalisation succeeded.
    const std::unique_ptr<PJconsts, OperationDeleter> authorityOrder(raw);
    operation.reset(proj().normalize_for_visualization(context.get(), authorityOrder.get()));
    if (!operation)
        errorText = QStringLiteral("No transformation from %1 to %2: %3")
                        .arg(source, target, lastError(context.get()));
}

CrsTransform::~CrsTransform() = default;
// A moved-from transform holds null context and operation, so it reports not valid and transform()
// counts every point as failed.
CrsTransform::CrsTransform(CrsTransform&& other) noexcept = default;
CrsTransform& CrsTransform::operator=(CrsTransform&& other) noexcept = default;

int CrsTransform::transform(std::vector<Point3D>& points) const {
    // When there is no operation, the points are left untouched rather than set to NaN, and all of
    // them are counted as failed.
    if (!operation)
        return static_cast<int>(points.size());
    int failed = 0;
    for (Point3D& p : points) {
        // What proj_coord builds, without a call into the library for every point.
        PJ_COORD c;
        c.v[0] = p.x;
        c.v[1] = p.y;
        // The point's own z never enters the calculation: it is neither read nor written, so
        // horizontal results do not depend on height.
        c.v[2] = 0.0;
        c.v[3] = HUGE_VAL;
        // Clears the error a previous failing point left on the operation before this point is
        // transformed.
        proj().errno_reset(operation.get());
        c = proj().trans(operation.get(), PJ_FWD, c);
        // Failure is judged from the output: PROJ's HUGE_VAL marker and any NaN or infinity fail
        // the isfinite test.
        if (std::isfinite(c.xy.x) && std::isfinite(c.xy.y) && c.xy.x != HUGE_VAL &&
            c.xy.y != HUGE_VAL) {
            p.x = c.xy.x;
            p.y = c.xy.y;
        } else {
            // Both coordinates are set to NaN, so a point never comes out half transformed.
            p.x = p.y = std::numeric_limits<double>::quiet_NaN();
            ++failed;
        }
    }
    return failed;
}
