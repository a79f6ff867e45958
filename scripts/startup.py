# Start-up script: opens the default world (python/world.py).
import world

world.open_world()
