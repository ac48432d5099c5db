// replaced by the base library sources
