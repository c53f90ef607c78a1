// The bundle's files are compiled in as Qt resources; this unit only gives the target a body.
namespace tarsio::resources {
int bundleRevision() { return 1; }
}  // namespace tarsio::resources
