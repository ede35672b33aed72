#pragma once
// Every hub's view-model, one per subject of the catalogue, and what the hub screen asks for:
// `hubModels.hub(label)` in QML gives the model of the hub shown at that label.
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "app/views/hub_model.h"

class QQmlEngine;

namespace miraty::views {

class HubModels : public QObject {
    Q_OBJECT

  public:
    explicit HubModels(const catalogue::Catalogue& catalogue, QObject* parent = nullptr);
    ~HubModels() override;

    // Makes the models the screens' `hubModels` (before the first hub is shown).
    void exposeTo(QQmlEngine& engine);

    // The model of the hub at that label; null for a label that names no hub.
    Q_INVOKABLE miraty::views::HubModel* hub(const QString& label) const;
    HubModel* model(const std::string& label) const;
    // The model that holds the lesson's tile; null for a lesson of no hub.
    HubModel* modelOf(int lessonId) const;

  private:
    std::map<std::string, std::unique_ptr<HubModel>> models_;  // by hub label
};

}  // namespace miraty::views
