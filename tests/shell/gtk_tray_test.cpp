// The Linux tray's menu as a person holds it open: new texts reach the items
// already on screen instead of a new menu that would close the open one.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/gtk/tray.hpp"
#include "support/needs.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace {

std::vector<unsigned char> icon_png() {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  gchar* data = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, "png", nullptr, nullptr);
  std::vector<unsigned char> png(data, data + size);
  g_free(data);
  g_object_unref(pixbuf);
  return png;
}

std::vector<std::string> labels(GtkMenu* menu) {
  std::vector<std::string> out;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* at = children; at; at = at->next) {
    auto* item = GTK_MENU_ITEM(at->data);
    const char* label = GTK_IS_SEPARATOR_MENU_ITEM(item) ? "-" : gtk_menu_item_get_label(item);
    out.push_back(std::string(label) + (gtk_widget_get_sensitive(GTK_WIDGET(item)) ? "" : " (off)"));
  }
  g_list_free(children);
  return out;
}

shell::TrayMenu menu_of(std::vector<shell::TrayItem> items) { return {.tooltip = "vemlo", .items = std::move(items)}; }

TEST(GtkTray, AMenuOfTheSameItemsIsChangedInPlace) {
  support::TempDir dir("vemlo-tray-");
  auto xvfb = support::start_xvfb(dir / "xvfb.log");
  if (!xvfb) VEMLO_NEEDS("an X server (Xvfb)");
  setenv("DISPLAY", xvfb->display.c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  // No StatusNotifier host: the tray's XEmbed icon, with no bus started for it.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  std::vector<std::string> chosen;
  shell::gtk::Tray tray([&](std::string_view id) { chosen.emplace_back(id); });
  ASSERT_EQ(tray.create("com.example.tray-test", icon_png(), "vemlo"), "");

  tray.set(menu_of({{"today", "Today: 0:04", false}, {}, {"pause", "Pause tracking"}}));
  auto* first = static_cast<GtkMenu*>(tray.menu());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(labels(first), (std::vector<std::string>{"Today: 0:04 (off)", "-", "Pause tracking"}));

  // The next minute, and a state change of one item: the same menu.
  tray.set(menu_of({{"today", "Today: 0:05", false}, {}, {"pause", "Resume tracking", false}}));
  EXPECT_EQ(tray.menu(), first);
  EXPECT_EQ(labels(first), (std::vector<std::string>{"Today: 0:05 (off)", "-", "Resume tracking (off)"}));

  // Other items: a new menu, whose items still answer.
  tray.set(menu_of({{"today", "Today: 0:05", false}, {"open", "Open"}, {}, {"pause", "Pause tracking"}}));
  auto* second = static_cast<GtkMenu*>(tray.menu());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(labels(second), (std::vector<std::string>{"Today: 0:05 (off)", "Open", "-", "Pause tracking"}));
  GList* children = gtk_container_get_children(GTK_CONTAINER(second));
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(children, 3)));
  g_list_free(children);
  EXPECT_EQ(chosen, std::vector<std::string>{"pause"});
  support::stop_child(xvfb->child);
}

}  // namespace
