#pragma once

namespace murmela {

class AppDelegate;

/// Asking Self from anywhere: the capture road with the account, the network monitor and the
/// clipboard for an ask the outbox cannot take; the murmela://self/ask links and the ask-self
/// service entry; the outbox drain with the other outboxes (launch, activation, sign-in, network
/// back); the navigation bar's dot counting both outboxes.
void installSelfDelivery(AppDelegate &app);

} // namespace murmela
