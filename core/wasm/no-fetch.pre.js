// The binary is inlined in the module. The page may fetch nothing but the
// host's commands, so loading must never try a fetch (not even of the data
// address, which the policy would refuse and report before the fallback).
// Shadowing the name inside the module leaves the page's own fetch alone.
var fetch = undefined;
