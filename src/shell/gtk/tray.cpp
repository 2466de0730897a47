#include "shell/gtk/tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <fstream>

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
  AppIndicator* indicator = app_indicator_new(std::string(identifier).c_str(), icon.empty() ? kIconName : icon.c_str(),
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) return "the tray icon cannot be created";
  app_indicator_set_title(indicator, std::string(tooltip).c_str());
  GtkWidget* menu = gtk_menu_new();
  if (!menu) return "the tray menu cannot be created";
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  indicator_ = indicator;
  return {};
}

void Tray::set(const TrayMenu& model) {
  if (!indicator_) return;
  auto* indicator = static_cast<AppIndicator*>(indicator_);
  app_indicator_set_title(indicator, model.tooltip.c_str());
  GtkWidget* menu = gtk_menu_new();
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
  }
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
}

}  // namespace shell::gtk
