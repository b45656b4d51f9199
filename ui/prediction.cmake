# The prediction dialog, the scratch dialog and the run's host in the window. No Q_OBJECT
# classes: signals are connected to lambdas, so nothing needs moc.
target_sources(zenk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frmYosou.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmTORIKESI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YosouHost.cpp)
