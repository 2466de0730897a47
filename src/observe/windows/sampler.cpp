#include "observe/windows/sampler.hpp"

#include "observe/platform.hpp"
#include "observe/windows/foreground.hpp"

namespace observe::windows {
namespace {

class WindowsSampler final : public Sampler {
 public:
  explicit WindowsSampler(SamplerOptions options)
      : options_(std::move(options)), address_bar_(options_.create_automation) {}

  Observation sample() override {
    Observation obs;
    if (const HWND window = GetForegroundWindow()) {
      obs.title = window_title(window);
      if (const auto image = process_image_path(window)) {
        apply_executable(obs, *image);
        if (obs.browser) obs.url = address_bar_.read(window);
      }
    }
    const MicUse mic = read_consent_store(options_.consent_root, options_.consent_path);
    obs.mic_in_use = mic.in_use;
    obs.mic_apps = mic.sorted_apps();
    obs.idle_seconds = read_idle_seconds();
    obs.can_read_titles = true;
    return obs;
  }

 private:
  SamplerOptions options_;
  AddressBarState address_bar_;
};

}  // namespace

std::unique_ptr<Sampler> make_sampler(SamplerOptions options) {
  return std::make_unique<WindowsSampler>(std::move(options));
}

}  // namespace observe::windows

namespace observe {

std::unique_ptr<Sampler> make_platform_sampler() { return windows::make_sampler(); }

}  // namespace observe
