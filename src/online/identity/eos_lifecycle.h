#pragma once

namespace kovrat {

class OnlineServicesBinding;

// Takes the online-services binding down in order when the application quits: no callback of the binding
// reaches the application's objects any more, then the platform is released and shut down.
class EOSLifecycle {
public:
    // The result code of the final platform shutdown.
    static int shutdown(OnlineServicesBinding *binding);
};

}  // namespace kovrat
