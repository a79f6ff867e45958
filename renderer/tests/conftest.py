from quenvale_fixtures import display, make_app, run_script  # noqa: F401  (pytest fixtures)
