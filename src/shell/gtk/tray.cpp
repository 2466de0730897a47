#include "shell/gtk/tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator-enum-types.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <vector>

namespace shell::gtk {

namespace {

constexpr const char* kIconName = "vemlo-tray";

// The indicator takes its icon from a file of ours.
std::string write_icon(std::string_view identifier, std::span<const unsigned char> png) {
  const std::filesystem::path dir = std::filesystem::path(g_get_user_cache_dir()) / identifier / "icons";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::ofstream out(dir / (std::string(kIconName) + ".png"), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // An icon that cannot be written leaves the tray without an image.
  return out ? (dir / (std::string(kIconName) + ".png")).string() : std::string();
}

// Where no StatusNotifier host runs, the indicator falls back to an XEmbed
// icon. The library's own fallback names that icon once it is on screen;
// GTK takes a named icon's window down and builds it again, and GDK then
// counts the new window mapped once more than it saw it unmapped: a
// Gdk-CRITICAL (gdk_window_thaw_toplevel_updates) at every start. This
// indicator builds the same icon unnamed (the name is only the icon window's
// class), its menu opening on either click as before.
struct TrayIndicator {
  AppIndicator parent;
};
struct TrayIndicatorClass {
  AppIndicatorClass parent_class;
};

G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // GtkStatusIcon is the XEmbed icon's only form in GTK 3

    void
    pop_up_menu(GtkStatusIcon* icon, gpointer indicator) {
  GtkMenu* menu = app_indicator_get_menu(APP_INDICATOR(indicator));
  if (!menu) return;
  gtk_menu_popup(menu, nullptr, nullptr, gtk_status_icon_position_menu, icon, 1, gtk_get_current_event_time());
}

void follow_status(AppIndicator* indicator, const gchar*, gpointer icon) {
  const bool shown = app_indicator_get_status(indicator) != APP_INDICATOR_STATUS_PASSIVE;
  gtk_status_icon_set_visible(GTK_STATUS_ICON(icon), shown);
}

GtkStatusIcon* xembed_icon(AppIndicator* indicator) {
  const char* image = app_indicator_get_icon(indicator);
  GtkStatusIcon* icon =
      g_path_is_absolute(image) ? gtk_status_icon_new_from_file(image) : gtk_status_icon_new_from_icon_name(image);
  if (const char* title = app_indicator_get_title(indicator)) gtk_status_icon_set_title(icon, title);
  follow_status(indicator, nullptr, icon);
  // The library's own unfallback hides and releases the icon; these go with it.
  g_signal_connect_object(indicator, APP_INDICATOR_SIGNAL_NEW_STATUS, G_CALLBACK(follow_status), icon, GConnectFlags{});
  g_signal_connect(icon, "activate", G_CALLBACK(pop_up_menu), indicator);
  g_signal_connect(icon, "popup-menu",
                   G_CALLBACK(+[](GtkStatusIcon* i, guint, guint, gpointer data) { pop_up_menu(i, data); }), indicator);
  return icon;
}

G_GNUC_END_IGNORE_DEPRECATIONS

G_DEFINE_TYPE(TrayIndicator, tray_indicator, APP_INDICATOR_TYPE)

void tray_indicator_class_init(TrayIndicatorClass* klass) { APP_INDICATOR_CLASS(klass)->fallback = &xembed_icon; }
void tray_indicator_init(TrayIndicator*) {}

AppIndicator* new_indicator(const std::string& id, const char* icon) {
  GEnumClass* categories = static_cast<GEnumClass*>(g_type_class_ref(APP_INDICATOR_TYPE_INDICATOR_CATEGORY));
  const GEnumValue* category = g_enum_get_value(categories, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  auto* indicator = static_cast<AppIndicator*>(g_object_new(tray_indicator_get_type(), "id", id.c_str(), "category",
                                                            category->value_nick, "icon-name", icon, nullptr));
  g_type_class_unref(categories);
  return indicator;
}

bool decodes(std::span<const unsigned char> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return false;
  const bool ok = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
                  gdk_pixbuf_loader_close(loader, nullptr) && gdk_pixbuf_loader_get_pixbuf(loader);
  if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  return ok;
}

}  // namespace

std::string Tray::create(std::string_view identifier, std::span<const unsigned char> png, std::string_view tooltip) {
  if (!decodes(png)) return "the tray icon image cannot be decoded";
  // By its full path: the XEmbed fallback looks no name up in a theme folder.
  const std::string icon = write_icon(identifier, png);
  AppIndicator* indicator = new_indicator(std::string(identifier), icon.empty() ? kIconName : icon.c_str());
  if (!indicator) return "the tray icon cannot be created";
  app_indicator_set_title(indicator, std::string(tooltip).c_str());
  GtkWidget* menu = gtk_menu_new();
  if (!menu) return "the tray menu cannot be created";
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  indicator_ = indicator;
  return {};
}

void* Tray::menu() const {
  return indicator_ ? app_indicator_get_menu(static_cast<AppIndicator*>(indicator_)) : nullptr;
}

namespace {

// Items of the same ids in the same order: the menu can keep its widgets.
bool same_shape(const std::vector<TrayItem>& a, const std::vector<TrayItem>& b) {
  return std::ranges::equal(a, b, [](const TrayItem& x, const TrayItem& y) { return x.id == y.id; });
}

}  // namespace

void Tray::set(const TrayMenu& model) {
  if (!indicator_) return;
  auto* indicator = static_cast<AppIndicator*>(indicator_);
  app_indicator_set_title(indicator, model.tooltip.c_str());
  // The total moves on every minute while the user works. A new menu would
  // close the one a person has open to read it, so a menu of the same items
  // is changed in place.
  if (app_indicator_get_menu(indicator) && same_shape(model.items, shown_)) {
    for (std::size_t i = 0; i < model.items.size(); ++i) {
      const TrayItem& item = model.items[i];
      if (item == shown_[i]) continue;
      if (!item.separator()) gtk_menu_item_set_label(GTK_MENU_ITEM(widgets_[i]), item.text.c_str());
      gtk_widget_set_sensitive(static_cast<GtkWidget*>(widgets_[i]), item.enabled);
    }
    shown_ = model.items;
    return;
  }
  GtkWidget* menu = gtk_menu_new();
  std::vector<void*> widgets;
  for (const auto& item : model.items) {
    GtkWidget* w = item.separator() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(w, item.enabled);
    if (!item.separator()) {
      g_object_set_data_full(G_OBJECT(w), "vemlo-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer self) {
                         const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(mi), "vemlo-id"));
                         static_cast<Tray*>(self)->on_item_(id ? id : "");
                       }),
                       this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
    widgets.push_back(w);
  }
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  widgets_ = std::move(widgets);
  shown_ = model.items;
}

}  // namespace shell::gtk
