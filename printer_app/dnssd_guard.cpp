// DNS-SD browsing without a DNS-SD daemon. PAPPL 1.3.1 browses through an avahi client
// that it never made when no avahi daemon answers, and avahi stops the program with an
// assertion (the web page "Add Printer", the sub-commands `devices` and `autoadd`). The
// program takes the place of avahi's browser and resolver calls: with no client they
// browse nothing and say so, with one they are avahi's own.
#include <avahi-client/lookup.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace {

// Looks up the definition of `name` that comes after this program's own in the loader's search
// order, which is avahi's. RTLD_NEXT is essential: an ordinary lookup could find the replacement
// below, which would then call itself without end.
template <typename Function>
Function nextFunction(const char *name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Prints the notice once per process, however many browsers and resolvers are asked for.
// `exchange` sets the flag and returns its old value in one step, so of several threads arriving
// together just one sees false and prints.
void sayNoDaemon() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        std::fprintf(stderr, "mtx-r410-printer-app: No DNS-SD daemon answers (avahi-daemon): network printers "
                             "are not browsed; give their URI instead\n");
    }
}

}  // namespace

extern "C" {

// Has avahi's exact name, C linkage and signature, so that calls meant for the library bind here.
// Without a client it returns null, the value avahi itself uses for failure, and `callback` is not
// called.
AvahiServiceBrowser *avahi_service_browser_new(AvahiClient *client, AvahiIfIndex interface, AvahiProtocol protocol,
                                               const char *type, const char *domain, AvahiLookupFlags flags,
                                               AvahiServiceBrowserCallback callback, void *userdata) {
    using New = AvahiServiceBrowser *(*)(AvahiClient *, AvahiIfIndex, AvahiProtocol, const char *, const char *,
                                         AvahiLookupFlags, AvahiServiceBrowserCallback, void *);
    // Resolved at the first call and kept; C++ makes this initialisation safe between threads. The
    // `New` type must match avahi's declaration argument for argument, because the cast hides a
    // mismatch from the compiler.
    static const New next = nextFunction<New>("avahi_service_browser_new");
    if (client == nullptr) {
        sayNoDaemon();
        return nullptr;
    }
    return next(client, interface, protocol, type, domain, flags, callback, userdata);
}

// Accepts the null that avahi_service_browser_new returns without a client, so a caller may free
// what it got without testing it. The 0 is avahi's success code.
int avahi_service_browser_free(AvahiServiceBrowser *browser) {
    using Free = int (*)(AvahiServiceBrowser *);
    static const Free next = nextFunction<Free>("avahi_service_browser_free");
    return browser == nullptr ? 0 : next(browser);
}

// Follows the same pattern as the service browser: the client is tested before avahi sees it, and
// null comes back with no callback made.
AvahiServiceResolver *avahi_service_resolver_new(AvahiClient *client, AvahiIfIndex interface, AvahiProtocol protocol,
                                                 const char *name, const char *type, const char *domain,
                                                 AvahiProtocol aprotocol, AvahiLookupFlags flags,
                                                 AvahiServiceResolverCallback callback, void *userdata) {
    using New = AvahiServiceResolver *(*)(AvahiClient *, AvahiIfIndex, AvahiProtocol, const char *, const char *,
                                          const char *, AvahiProtocol, AvahiLookupFlags, AvahiServiceResolverCallback,
                                          void *);
    static const New next = nextFunction<New>("avahi_service_resolver_new");
    if (client == nullptr) {
        sayNoDaemon();
        return nullptr;
    }
    return next(client, interface, protocol, name, type, domain, aprotocol, flags, callback, userdata);
}

// The counterpart for resolvers: null counts as already freed and gives 0, anything else goes to
// avahi.
int avahi_service_resolver_free(AvahiServiceResolver *resolver) {
    using Free = int (*)(AvahiServiceResolver *);
    static const Free next = nextFunction<Free>("avahi_service_resolver_free");
    return resolver == nullptr ? 0 : next(resolver);
}

// Record browsers need the same test, since they too are created on a client.
AvahiRecordBrowser *avahi_record_browser_new(AvahiClient *client, AvahiIfIndex interface, AvahiProtocol protocol,
                                             const char *name, uint16_t clazz, uint16_t type, AvahiLookupFlags flags,
                                             AvahiRecordBrowserCallback callback, void *userdata) {
    using New = AvahiRecordBrowser *(*)(AvahiClient *, AvahiIfIndex, AvahiProtocol, const char *, uint16_t, uint16_t,
                                        AvahiLookupFlags, AvahiRecordBrowserCallback, void *);
    static const New next = nextFunction<New>("avahi_record_browser_new");
    if (client == nullptr) {
        sayNoDaemon();
        return nullptr;
    }
    return next(client, interface, protocol, name, clazz, type, flags, callback, userdata);
}

}  // extern "C"
