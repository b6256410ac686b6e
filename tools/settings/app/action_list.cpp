/*
 * Fills a GTK drop-down with the catalog's actions and translates between list positions and
 * action codes. Two parallel lists carry this: strings_ holds the labels GTK shows, items_ the
 * code and group heading for the same position, so they must always change together. Positions
 * below catalog_size_ are fixed; ShowCode may add one entry after them for a code the catalog
 * lacks. A change of selection emits chosen_ unless ShowCode is making it.
 */
#include "action_list.h"

#include <algorithm>

#include "action_catalog.h"

namespace settings_app {
namespace {

std::vector<Glib::ustring> Labels(const std::vector<settings_model::ActionGroup>& groups) {
  std::vector<Glib::ustring> labels;
  for (const auto& group : groups) {
    for (int32 code : group.codes) labels.push_back(settings_model::ActionLabel(code));
  }
  return labels;
}

}  // namespace

ActionList::ActionList() : Gtk::DropDown(Labels(settings_model::ActionGroups())) {
  for (const auto& group : settings_model::ActionGroups()) {
    for (int32 code : group.codes) {
      // Walks the groups in the same order as Labels, so position n means the same action in
      // items_ and in the model.
      items_.push_back({code, code == group.codes.front() ? std::string(group.name) : ""});
    }
  }
  catalog_size_ = items_.size();
  strings_ = std::dynamic_pointer_cast<Gtk::StringList>(get_model());

  // In the open list each group's first action carries the group's name above it.
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* group = Gtk::make_managed<Gtk::Label>();
    group->add_css_class("heading");
    group->add_css_class("dim-label");
    group->set_xalign(0);
    group->set_margin_top(6);
    auto* action = Gtk::make_managed<Gtk::Label>();
    action->set_xalign(0);
    action->set_margin_start(12);
    box->append(*group);
    box->append(*action);
    item->set_child(*box);
  });
  factory->signal_bind().connect(
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { BindItem(item); });
  set_list_factory(factory);

  // The selection can also change while ShowCode edits the model; showing_ keeps those changes
  // from passing for the user's choice.
  property_selected().signal_changed().connect([this] {
    if (!showing_) chosen_.emit(code());
  });
}

void ActionList::BindItem(const Glib::RefPtr<Gtk::ListItem>& item) const {
  auto* box = dynamic_cast<Gtk::Box*>(item->get_child());
  const guint position = item->get_position();
  if (box == nullptr || position >= items_.size()) return;
  auto* group = dynamic_cast<Gtk::Label*>(box->get_first_child());
  auto* action = dynamic_cast<Gtk::Label*>(group->get_next_sibling());
  const std::string& name = position < catalog_size_
                                ? items_[position].group
                                : (position == catalog_size_ ? "In the file" : "");
  // List rows are reused for other positions, so text and visibility are set on every bind, even
  // to hide a heading left from before.
  group->set_text(name);
  group->set_visible(!name.empty());
  action->set_text(strings_->get_string(position));
}

void ActionList::ShowCode(int32 code) {
  showing_ = true;
  // Only the code of the moment keeps an entry of its own beyond the add-on's actions.
  if (items_.size() > catalog_size_) {
    // Drops the extra entry from both lists. With 40 catalog actions and 41 items, this removes
    // one string at position 40.
    strings_->splice(catalog_size_, items_.size() - catalog_size_, {});
    items_.resize(catalog_size_);
  }
  auto found = std::find_if(items_.begin(), items_.end(),
                            [code](const Item& item) { return item.code == code; });
  if (found == items_.end()) {
    items_.push_back({code, ""});
    strings_->append(settings_model::ActionLabel(code));
    // The push_back may have moved the items, so the iterator is taken afresh.
    found = std::prev(items_.end());
  }
  set_selected(static_cast<guint>(found - items_.begin()));
  showing_ = false;
}

int32 ActionList::code() const {
  const guint selected = get_selected();
  // With nothing selected GTK reports the largest guint, which falls through to the first action;
  // this relies on the catalog not being empty.
  return selected < items_.size() ? items_[selected].code : items_.front().code;
}

}  // namespace settings_app
