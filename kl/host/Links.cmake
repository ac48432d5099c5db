# Libraries the host layer's own sources need beyond the base list:
# the UI helpers (log window, message boxes, wait cursor), and the foundation
# geometry for view planes, marquees, groups and wall relations.
target_link_libraries(sp_kl_host PUBLIC sp_kl_ui sp_foundation_space sp_foundation_geometry)
