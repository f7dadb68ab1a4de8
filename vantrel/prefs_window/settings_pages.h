#pragma once
// The "Mlflow", "Network" and "Other" pages: each hosts one settings widget above a spacer,
// verifies it and saves it. GUI thread.

#include "prefs_window/settings_general_widget.h"
#include "prefs_window/settings_mlflow_widget.h"
#include "prefs_window/settings_network_widget.h"
#include "prefs_window/settings_tab.h"

#include <QVBoxLayout>

namespace vantrel {

class SettingsMlflowTab : public SettingsTab {
public:
    SettingsMlflowTab(QWidget *parent, runtimecontext::AppState *runtimecontext, UiChanged on_ui_changed);
    // Always true: the MLflow texts are taken as typed; a connection text no tracking server
    // can use shows only when a node tries it.
    bool verify() override { return true; }
    void on_save() override { mlflow_conf_widget->save(); }

    UiChanged on_ui_changed;
    QVBoxLayout *main_vertical_layout = nullptr;
    SettingsMlflowWidget *mlflow_conf_widget = nullptr;

private:
    // Builds the page once, from the constructor: the hosted widget above a spacer.
    void _create_widgets();
};

class SettingsNetworkTab : public SettingsTab {
public:
    SettingsNetworkTab(QWidget *parent, runtimecontext::AppState *runtimecontext, UiChanged on_ui_changed);
    // Always true: differing passwords or a bad port are refused by on_save(), as an error the
    // dialog reports.
    bool verify() override { return true; }
    void on_save() override { network_widget->save(); }

    UiChanged on_ui_changed;
    QVBoxLayout *main_vertical_layout = nullptr;
    SettingsNetworkWidget *network_widget = nullptr;

private:
    // Builds the page once, from the constructor: the hosted widget above a spacer.
    void _create_widgets();
};

class SettingsGeneralTab : public SettingsTab {
public:
    SettingsGeneralTab(QWidget *parent, runtimecontext::AppState *runtimecontext, UiChanged on_ui_changed);
    bool verify() override { return true; }
    void on_save() override { settings_general_widget->save(); }

    UiChanged on_ui_changed;
    QVBoxLayout *main_vertical_layout = nullptr;
    SettingsGeneralWidget *settings_general_widget = nullptr;

private:
    // Builds the page once, from the constructor: the hosted widget above a spacer.
    void _create_widgets();
};

}  // namespace vantrel
