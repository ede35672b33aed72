#include "app/views/screen_models.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace miraty::views {

PageModels::PageModels(const catalogue::Catalogue& catalogue, QObject* parent) : QObject(parent) {
    for (const catalogue::Page& page : catalogue.pages()) {
        const catalogue::Subject* subject = catalogue.subjectByPlanet(page.planet);
        if (subject == nullptr)
            continue;
        for (int position = 1; position <= page.positions; ++position) {
            auto model = std::make_unique<PageModel>(*subject, page, position);
            QQmlEngine::setObjectOwnership(model.get(), QQmlEngine::CppOwnership);
            models_.emplace(std::make_pair(page.label, position), std::move(model));
        }
    }
}

PageModels::~PageModels() = default;

PageModel* PageModels::page(const QString& label, int position) const {
    const auto it = models_.find({label.toStdString(), position});
    return it == models_.end() ? nullptr : it->second.get();
}

ReportModels::ReportModels(const catalogue::Catalogue& catalogue, QObject* parent)
    : QObject(parent) {
    for (const catalogue::ReportSubject& report : catalogue.reportSubjects()) {
        const catalogue::Subject* subject = catalogue.subjectByPlanet(report.planet);
        if (subject == nullptr)
            continue;
        auto model = std::make_unique<ReportModel>(*subject, report);
        QQmlEngine::setObjectOwnership(model.get(), QQmlEngine::CppOwnership);
        models_.emplace(report.page, std::move(model));
    }
}

ReportModels::~ReportModels() = default;

ReportModel* ReportModels::report(const QString& label) const {
    const auto it = models_.find(label.toStdString());
    return it == models_.end() ? nullptr : it->second.get();
}

ScreenModels::ScreenModels(const catalogue::Catalogue& catalogue)
    : hubs_(catalogue), pages_(catalogue), reports_(catalogue) {}

void ScreenModels::exposeTo(QQmlEngine& engine) {
    hubs_.exposeTo(engine);
    QQmlEngine::setObjectOwnership(&pages_, QQmlEngine::CppOwnership);
    engine.rootContext()->setContextProperty("pageModels", &pages_);
    QQmlEngine::setObjectOwnership(&reports_, QQmlEngine::CppOwnership);
    engine.rootContext()->setContextProperty("reportModels", &reports_);
}

}  // namespace miraty::views
