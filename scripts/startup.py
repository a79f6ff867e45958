# Start-up script: builds the opening world and keeps the window open until it is closed.
import kr
import sv

sv.setcaption("Quenvale Space")

world = kr.createslice("", "", "world")
sv.updatescene(world)

# The refresh hook runs after every frame; the world needs nothing from it yet.
sv.setrefreshscript(sv.compile("pass", "refresh"))
