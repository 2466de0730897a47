#include "store/records.hpp"

void AppContext::merge(const AppContext& other) {
  if (other.category) category = other.category;
  if (other.web) {
    web = other.web;
    label = other.label;
  }
  if (other.code) {
    code = other.code;
    label = other.label;
  }
}
