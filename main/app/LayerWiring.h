#pragma once

// Hands what the stage, the cloud client and the features report or ask for
// to the owners above them: sounds learn the quiet rule, scenes and stores
// report to the features, the stage takes the developer snapshots. Done once
// at launch, before anything plays; doing it again changes nothing.
namespace LayerWiring {

void connect();

}  // namespace LayerWiring
