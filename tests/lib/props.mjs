// The prop names each packaged library holds.
export const LIBRARIES = {
  nature: ['Bush_Common', 'Bush_Common_Flowers', 'Clover_1', 'CommonTree_1', 'CommonTree_2', 'CommonTree_3',
    'CommonTree_4', 'CommonTree_5', 'Fern_1', 'Flower_3_Group', 'Flower_4_Group', 'Grass_Common_Tall',
    'Grass_Wispy_Tall', 'Mushroom_Common', 'Pebble_Round_3', 'Pine_1', 'Pine_2', 'Pine_3', 'Plant_7_Big',
    'Rock_Medium_1', 'Rock_Medium_2', 'Rock_Medium_3', 'TwistedTree_1'],
  city: ['Billboard_2x1_03', 'Billboard_2x1_05', 'Billboard_4x1_03', 'Billboard_4x1_04', 'Bus_Stop_02', 'Bush_06',
    'Bush_07', 'Bush_10', 'Car_06', 'Car_13', 'Car_16', 'Car_19', 'Eco_Building_Grid', 'Eco_Building_Slope',
    'Eco_Building_Terrace', 'Fountain_03', 'Futuristic_Car_1', 'Graffiti_03', 'Palm_03',
    'Regular_Building_TwistedTower_Large', 'road_001', 'road_003', 'road_009', 'road_013', 'road_019', 'road_020',
    'road_022', 'Set_B_Tiles_01', 'Set_B_Tiles_04', 'Set_B_Tiles_05', 'Set_B_Tiles_06', 'Set_B_Tiles_09',
    'Signboard_01', 'Spotlight_01', 'Spotlight_02', 'traffic_light_001', 'traffic_light_003', 'Trash_02', 'Trash_06',
    'Trash_Can_04', 'Trash_Can_06', 'Van'],
  casino: ['ATM_01', 'ATM_03', 'Cash_02', 'Cash_07', 'Cash_10', 'Cash_Machine_01', 'Chair_06', 'Column_17',
    'Couch_05', 'Fence_07', 'Fence_08', 'Flower_03', 'Gold_Ingot_01', 'Lamp_05', 'Monitor_02', 'Neon_Sign_01',
    'SafeBox_01', 'Slot_Machine_01', 'Slot_Machine_02', 'Table_01'],
  animals: ['chicken', 'deer', 'dog', 'horse', 'kitty', 'penguin', 'tiger'],
};
