#include "app/views/hub_models.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace miraty::views {

HubModels::HubModels(const catalogue::Catalogue& catalogue, QObject* parent) : QObject(parent) {
    for (const catalogue::Subject& subject : catalogue.subjects()) {
        auto model = std::make_unique<HubModel>(subject);
        QQmlEngine::setObjectOwnership(model.get(), QQmlEngine::CppOwnership);
        models_.emplace(subject.hubLabel, std::move(model));
    }
}

HubModels::~HubModels() = default;

void HubModels::exposeTo(QQmlEngine& engine) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    engine.rootContext()->setContextProperty("hubModels", this);
}

HubModel* HubModels::hub(const QString& label) const {
    return model(label.toStdString());
}

HubModel* HubModels::model(const std::string& label) const {
    const auto it = models_.find(label);
    return it == models_.end() ? nullptr : it->second.get();
}

HubModel* HubModels::modelOf(int lessonId) const {
    for (const auto& [label, model] : models_)
        if (model->rowOf(lessonId) >= 0)
            return model.get();
    return nullptr;
}

}  // namespace miraty::views
